// Fetches a 64 MiB file from a loopback server with TagHTTP and with curl (the yardstick),
// reporting bytes per second for both. The rounds of the two alternate in random order and
// the best round of each makes the closing comparison, so a busy machine weighs on both.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "best_of_rounds.h"
#include "kf/http.h"

extern char** environ;

namespace {

constexpr std::size_t kFileSize = std::size_t{64} << 20;
constexpr int kRounds = 5;

// Serves the same reply to every connection, one after another.
class FileServer {
  public:
    explicit FileServer(std::string reply) : reply_(std::move(reply)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
        listen(fd_, 8);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~FileServer() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/file.bin"; }

  private:
    void Run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int conn = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0) continue;
            ReadRequest(conn);
            for (std::size_t sent = 0; sent < reply_.size();) {
                ssize_t n = send(conn, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            close(conn);
        }
    }
    static void ReadRequest(int conn) {
        std::string request;
        char buffer[2048];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(conn, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
    }

    std::string reply_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

FileServer& Server() {
    static FileServer server([] {
        std::string body(kFileSize, '\0');
        std::mt19937 rng(1);
        for (char& c : body) c = static_cast<char>(rng());
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }());
    return server;
}

void BM_TagHTTP(benchmark::State& state) {
    kf::TagHTTP http;
    http.SetWinsockLoaded(true);
    http.SetTimeOut(20);
    http.SetURL(Server().url());
    for (auto _ : state) {
        if (http.Get() != 200 || http.Body().Size() != static_cast<std::int64_t>(kFileSize)) {
            state.SkipWithError("fetch failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_Curl(benchmark::State& state) {
    std::string url = Server().url();
    std::vector<std::string> args = {"curl", "-s", "-o", "/dev/null", url};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void Register(const char* name, void (*fn)(benchmark::State&)) {
    kf::bench::BestOfRounds(benchmark::RegisterBenchmark(name, fn), kRounds)
        ->UseRealTime()
        ->MinTime(1.0);
}

// Keeps the best round's time of each benchmark for the closing comparison.

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the component waits on Qt's event loop
    Register("BM_TagHTTP", BM_TagHTTP);
    Register("BM_Curl", BM_Curl);
    kf::bench::InitializeInterleaved(argc, argv);
    kf::bench::BestReporter reporter(kf::bench::BestReporter::Time::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.best["BM_TagHTTP"], curl = reporter.best["BM_Curl"];
    if (ours > 0 && curl > 0)
        std::printf("\nTagHTTP / curl throughput, best of %d rounds each: %.2f (goal >= 1.00)\n",
                    kRounds, curl / ours);
    benchmark::Shutdown();
    return 0;
}
