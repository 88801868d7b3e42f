// Serves arbitrary bytes as the reply to one GET over loopback and lets the HTTP component
// read it: status line, headers, then a sized, chunked or until-close body. The server
// closes after the reply, so every fetch ends with a status or an error, never a wait.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "kf/http.h"

namespace {

// Answers each connection with the reply set last, after reading the request.
class ReplyServer {
  public:
    ReplyServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        port_ = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
    }

    int Port() const { return port_; }
    void SetReply(std::string reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::move(reply);
    }

  private:
    void Serve() {
        for (;;) {
            int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) continue;
            std::string reply;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                reply = reply_;
            }
            ReadRequest(peer);
            for (std::size_t sent = 0; sent < reply.size();) {
                ssize_t n = ::send(peer, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            // Closing with unread bytes would reset the connection and lose the reply.
            ::shutdown(peer, SHUT_WR);
            char sink[512];
            while (::recv(peer, sink, sizeof sink, 0) > 0) {
            }
            ::close(peer);
        }
    }

    static void ReadRequest(int peer) {
        std::string request;
        char buffer[512];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::string reply_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_http";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    static ReplyServer* server = new ReplyServer;
    static kf::TagHTTP* http = [] {
        auto* h = new kf::TagHTTP;
        h->SetWinsockLoaded(true);
        h->SetTimeOut(10);
        h->SetMaxBodySize(1 << 20);
        h->SetURL("http://127.0.0.1:" + std::to_string(server->Port()) + "/data.idx");
        return h;
    }();
    (void)app;
    server->SetReply(std::string(reinterpret_cast<const char*>(data), size));
    try {
        http->Get();
    } catch (const kf::ETimedOutError&) {
        std::abort();  // the server closed: nothing was left to wait for
    } catch (const kf::Exception&) {
    }
    if (http->SocketOpen() || http->Body().Size() > static_cast<std::int64_t>(size)) std::abort();
    return 0;
}
