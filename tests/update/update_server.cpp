#include "update_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "run_program.h"

extern char** environ;

namespace kf::test {

UpdateServer::UpdateServer() {
    const std::string portFile = dir_.file("port");
    std::vector<std::string> args = {
        "python3",     KF_SOURCE_DIR "/tools/update-server/update_server.py",
        "serve",       served_.path().string(),
        "--port-file", portFile,
        "--log",       dir_.file("requests")};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The test's current folder may be gone by now; the server's own output is not needed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.path().c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        pid_ = 0;
        return;
    }
    // The port file appears once the server listens.
    for (int i = 0; i < 200 && !std::filesystem::exists(portFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::string port = ReadFileBytes(portFile);
    while (!port.empty() && port.back() == '\n') port.pop_back();
    if (!port.empty()) base_ = "http://127.0.0.1:" + port + "/";
}

UpdateServer::~UpdateServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

bool UpdateServer::Make(const std::string& version, const std::string& secretKeyFile) const {
    return RunProgram({"python3", KF_SOURCE_DIR "/tools/update-server/update_server.py", "make",
                       served_.path().string(), "--kfarc", KF_BINARY_DIR "/bin/kfarc", "--version",
                       version, "--sign", secretKeyFile},
                      served_.path().string()) == 0;
}

void UpdateServer::Publish(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(served_.path() / name, bytes);
}

void UpdateServer::Withdraw(const std::string& name) const {
    std::filesystem::remove(served_.path() / name);
}

std::vector<std::string> UpdateServer::Requests() const {
    std::istringstream log(ReadFileBytes(dir_.file("requests")));
    std::vector<std::string> paths;
    for (std::string line; std::getline(log, line);) paths.push_back(line);
    return paths;
}

void UpdateServer::ClearRequests() const {
    std::filesystem::remove(dir_.file("requests"));
}

namespace {

// A listening socket on a free loopback port; -1 when none could be made.
int ListenOnLoopback(std::uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 8) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

std::string LoopbackBase(std::uint16_t port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

}  // namespace

StallingServer::StallingServer(Mode mode) : mode_(mode) {
    fd_ = ListenOnLoopback(port_);
    if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
}

StallingServer::~StallingServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
}

std::string StallingServer::base() const {
    return LoopbackBase(port_);
}

void StallingServer::Run() {
    using Clock = std::chrono::steady_clock;
    std::vector<int> clients;
    auto nextDrip = Clock::now();
    while (!stop_) {
        pollfd listener{fd_, POLLIN, 0};
        if (poll(&listener, 1, 50) > 0) {
            const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                ++connections_;
                clients.push_back(client);
                if (mode_ == Mode::Drip) {
                    // No length: the body goes on until the server closes.
                    const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
                    send(client, head.data(), head.size(), MSG_NOSIGNAL);
                }
            }
        }
        if (mode_ == Mode::Drip && Clock::now() >= nextDrip) {
            nextDrip = Clock::now() + std::chrono::seconds(1);
            for (int client : clients) send(client, "0", 1, MSG_NOSIGNAL);
        }
    }
    for (int client : clients) close(client);
}

std::string RefusingBase() {
    // A port just taken and given back: nothing listens there now.
    std::uint16_t port = 0;
    const int fd = ListenOnLoopback(port);
    if (fd >= 0) close(fd);
    return LoopbackBase(port);
}

}  // namespace kf::test
