#include "kf/login_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

#include "kf/file_id.h"
#include "kf/login_errors.h"
#include "kf/login_frame.h"
#include "kf/login_gate.h"
#include "kf/login_message.h"
#include "socket_address.h"

namespace kf {
namespace {

// A host has its answer in milliseconds; a peer that keeps a connection longer is dropped.
constexpr int kConnectionMs = 5000;
constexpr int kMaxConnections = 16;
constexpr int kBacklog = 16;

bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

// Whether a program accepts connections at the address.
bool SomeoneListens(sockaddr_un address) {
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return probe.get() >= 0 &&
           ::connect(probe.get(), SocketAddressOf(address), sizeof address) == 0;
}

// The socket at the path itself (not one a link leads to); nothing when there is none.
std::optional<FileId> SocketAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return std::nullopt;
    return FileIdOf(path);
}

// One request and at most one answer; the connection removes itself when done.
class TLoginConnection : public QObject {
  public:
    TLoginConnection(int fd, TLoginGate& gate, const std::function<void()>& heard, QObject* parent)
        : QObject(parent),
          fd_(fd),
          gate_(gate),
          heard_(heard),
          notifier_(fd, QSocketNotifier::Read, this) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        QTimer::singleShot(kConnectionMs, this, [this] { End(); });
    }

  private:
    void Read() {
        char buffer[1024];
        const ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        try {
            if (n > 0 && !reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(n))))
                return;  // more to come
            if (n > 0) {
                const TLoginRequest request = ParseLoginRequest(reader_.Message());
                if (heard_) heard_();
                Answer(gate_.Handle(request));
            }
        } catch (const ELoginMessage&) {
            // Broken or hostile: no answer.
        }
        End();
    }

    void Answer(const std::optional<TLoginFill>& fill) {
        if (!fill) return;
        const std::string frame = LoginFrame(LoginFillJson(*fill));
        // A few hundred bytes fit the socket's buffer; a peer that does not read gets none.
        (void)::send(fd_.get(), frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }

    void End() {
        notifier_.setEnabled(false);
        deleteLater();
    }

    UniqueFd fd_;
    TLoginGate& gate_;
    const std::function<void()>& heard_;
    QSocketNotifier notifier_;
    TLoginFrameReader reader_;
};

}  // namespace

TLoginServer::TLoginServer(TLoginGate& gate, QObject* parent) : QObject(parent), gate_(gate) {}

TLoginServer::~TLoginServer() {
    delete notifier_;
    if (listener_ && SocketAt(path_) == socket_) ::unlink(path_.c_str());
}

bool TLoginServer::Listen(const std::string& path) {
    std::optional<sockaddr_un> address = SocketAddress(path);
    if (!address || listener_ || SomeoneListens(*address)) return false;
    if (SocketAt(path)) ::unlink(path.c_str());
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0 || ::bind(fd.get(), SocketAddressOf(*address), sizeof *address) != 0)
        return false;
    const std::optional<FileId> made = SocketAt(path);
    if (!made || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), kBacklog) != 0) {
        ::unlink(path.c_str());
        return false;
    }
    path_ = path;
    socket_ = *made;
    listener_.emplace(fd.release());
    notifier_ = new QSocketNotifier(listener_->get(), QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { Accept(); });
    return true;
}

void TLoginServer::Accept() {
    UniqueFd peer(::accept4(listener_->get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (peer.get() < 0 || !PeerIsThisUser(peer.get())) return;
    if (connections_ >= kMaxConnections) return;
    auto* connection = new TLoginConnection(peer.release(), gate_, heard_, this);
    ++connections_;
    QObject::connect(connection, &QObject::destroyed, this, [this] { --connections_; });
}

}  // namespace kf
