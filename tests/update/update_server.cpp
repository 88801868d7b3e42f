#include "update_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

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

void UpdateServer::Publish(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(served_.path() / name, bytes);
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

SilentServer::SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd_, 8) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    port_ = ntohs(addr.sin_port);
}

SilentServer::~SilentServer() {
    if (fd_ >= 0) close(fd_);
}

std::string SilentServer::base() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

std::string RefusingBase() {
    // A port just taken and given back: nothing listens there now.
    SilentServer closed;
    return closed.base();
}

}  // namespace kf::test
