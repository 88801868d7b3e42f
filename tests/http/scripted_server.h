#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kf::test {

// One step of what the server does after it has read the request.
struct Step {
    enum Kind { Send, Pause, Close, Reset, Hang } kind;
    std::string bytes;
    int ms = 0;
};

inline Step Send(std::string bytes) {
    return {Step::Send, std::move(bytes)};
}
inline Step Pause(int ms) {
    return {Step::Pause, {}, ms};
}
inline Step CloseNow() {
    return {Step::Close, {}};
}
inline Step ResetNow() {
    return {Step::Reset, {}};
}
inline Step Hang() {
    return {Step::Hang, {}};
}

// A server on 127.0.0.1 that takes connections one after another, reads each request up
// to its empty line and plays the script; the connection closes after the last step.
class ScriptedServer {
  public:
    // Port 0 takes any free port; a taken port raises std::runtime_error.
    explicit ScriptedServer(std::vector<Step> script, std::uint16_t port = 0);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return port_; }
    // The bytes of the last request received so far.
    std::string request() const;

  private:
    void Run();
    void Serve(int fd);
    bool ReadRequest(int fd);
    void Idle(int ms);

    std::vector<Step> script_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string request_;
    std::thread thread_;
};

// A loopback port on which nothing listens.
std::uint16_t UnusedPort();

}  // namespace kf::test
