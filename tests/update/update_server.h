#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace kf::test {

// The project's update server (Python) serving a folder of its own on a loopback port,
// with every request's path logged.
class UpdateServer {
  public:
    UpdateServer();
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // The base address to give the program; empty when the server did not start.
    const std::string& base() const { return base_; }
    // Puts a file into the served folder, or takes it away.
    void Publish(const std::string& name, const std::string& bytes) const;
    void Withdraw(const std::string& name) const;
    // Lays out the served folder with the tool itself: the shipped script set with this
    // version code, signed with the secret key file.
    bool Make(const std::string& version, const std::string& secretKeyFile) const;
    // Paths requested so far, in order.
    std::vector<std::string> Requests() const;
    void ClearRequests() const;

  private:
    TempDir dir_;
    TempDir served_;
    pid_t pid_ = 0;
    std::string base_;
};

// A loopback server that takes every connection and stalls it: it never answers, or it
// answers with headers at once and then one byte of the body a second, without end.
class StallingServer {
  public:
    enum class Mode { Silent, Drip };

    explicit StallingServer(Mode mode);
    ~StallingServer();
    StallingServer(const StallingServer&) = delete;
    StallingServer& operator=(const StallingServer&) = delete;

    std::string base() const;
    // Connections taken so far.
    int Connections() const { return connections_; }

  private:
    void Run();

    Mode mode_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The base address of a loopback port on which nothing listens.
std::string RefusingBase();

}  // namespace kf::test
