#include "scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace kf::test {
namespace {

constexpr int kSliceMs = 20;

int ListenOnLoopback(std::uint16_t& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        throw std::runtime_error("bind failed");
    }
    port = ntohs(addr.sin_port);
    return fd;
}

bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

void SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

ScriptedServer::ScriptedServer(std::vector<Step> script, std::uint16_t port)
    : script_(std::move(script)), port_(port) {
    listenFd_ = ListenOnLoopback(port_);
    thread_ = std::thread([this] { Run(); });
}

ScriptedServer::~ScriptedServer() {
    stop_ = true;
    thread_.join();
    close(listenFd_);
}

std::string ScriptedServer::request() const {
    std::lock_guard lock(mutex_);
    return request_;
}

void ScriptedServer::Run() {
    while (!stop_) {
        if (!Readable(listenFd_, kSliceMs)) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Serve(fd);
    }
}

void ScriptedServer::Serve(int fd) {
    bool closed = false;
    if (ReadRequest(fd)) {
        for (const Step& step : script_) {
            if (stop_) break;
            if (step.kind == Step::Send) SendAll(fd, step.bytes);
            if (step.kind == Step::Pause) Idle(step.ms);
            if (step.kind == Step::Hang) Idle(-1);
            if (step.kind == Step::Reset) {
                linger hard{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            }
            if (step.kind == Step::Close || step.kind == Step::Reset) {
                close(fd);
                closed = true;
                break;
            }
        }
    }
    if (!closed) close(fd);
}

bool ScriptedServer::ReadRequest(int fd) {
    {
        std::lock_guard lock(mutex_);
        request_.clear();
    }
    char buffer[4096];
    while (!stop_) {
        if (!Readable(fd, kSliceMs)) continue;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        std::lock_guard lock(mutex_);
        request_.append(buffer, static_cast<std::size_t>(n));
        if (request_.find("\r\n\r\n") != std::string::npos) return true;
    }
    return false;
}

void ScriptedServer::Idle(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_ && (ms < 0 || std::chrono::steady_clock::now() < end)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::uint16_t UnusedPort() {
    std::uint16_t port = 0;  // any free port
    close(ListenOnLoopback(port));
    return port;
}

}  // namespace kf::test
