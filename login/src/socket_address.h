#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <optional>
#include <string>

namespace kf {

// The address of a Unix socket at path; nothing when the path is too long for one.
inline std::optional<sockaddr_un> SocketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

inline sockaddr* SocketAddressOf(sockaddr_un& address) {
    return reinterpret_cast<sockaddr*>(&address);
}

}  // namespace kf
