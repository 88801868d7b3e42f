#include "kf/login_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include "kf/login_frame.h"
#include "kf/temp_folder.h"
#include "kf/unique_fd.h"
#include "socket_address.h"

namespace kf {
namespace {

constexpr const char* kSocketName = "login";

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string LoginSocketPath() {
    return PrivateTempFolder() + kSocketName;
}

std::optional<std::string> AskProgram(const std::string& path, std::string_view message,
                                      std::chrono::milliseconds time) {
    std::optional<sockaddr_un> address = SocketAddress(path);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!address || fd.get() < 0 ||
        ::connect(fd.get(), SocketAddressOf(*address), sizeof *address) != 0 ||
        !SendAll(fd.get(), LoginFrame(message)))
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + time;
    TLoginFrameReader reader;
    while (!reader.Whole()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd.get(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[1024];
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    // Closing without a word is the program's "nothing"; half a message is a fault.
    if (!reader.Started()) return std::nullopt;
    return std::string(reader.Message());
}

}  // namespace kf
