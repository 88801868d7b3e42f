#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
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
    // Puts a file into the served folder.
    void Publish(const std::string& name, const std::string& bytes) const;
    // Paths requested so far, in order.
    std::vector<std::string> Requests() const;
    void ClearRequests() const;

  private:
    TempDir dir_;
    TempDir served_;
    pid_t pid_ = 0;
    std::string base_;
};

// A loopback port that takes connections and never answers.
class SilentServer {
  public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string base() const;

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// The base address of a loopback port on which nothing listens.
std::string RefusingBase();

}  // namespace kf::test
