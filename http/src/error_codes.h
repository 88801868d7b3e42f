#pragma once

#include <cstdint>

namespace kf {

// The socket error code equivalent to a POSIX errno value.
std::uint16_t SocketCodeOf(int err);

// The socket error code equivalent to a getaddrinfo result (err is errno for EAI_SYSTEM).
std::uint16_t LookupCodeOf(int eai, int err);

constexpr std::uint16_t kWouldBlock = 10035;
constexpr std::uint16_t kConnectionReset = 10054;
constexpr std::uint16_t kNotSocket = 10038;

}  // namespace kf
