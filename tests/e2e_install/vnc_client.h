#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kf::test {

// A minimal RFB client for a program shown on Qt's "vnc" platform: it reads the screen and
// types keys, as a person at that screen would.
class VncClient {
  public:
    // Connects to the server on the loopback port, retrying until the program listens.
    bool Connect(int port, std::chrono::milliseconds patience);
    ~VncClient();

    // The whole screen, one 0xRRGGBB value per pixel; empty when the server is gone.
    std::vector<std::uint32_t> Screen();

    // Presses and releases the keys (X keysyms) in order, releasing them in reverse.
    void Press(const std::vector<std::uint32_t>& keys);

  private:
    bool ReadExact(void* data, std::size_t size);
    void Write(const std::vector<std::uint8_t>& bytes);
    bool Handshake();
    bool ReadRectangles(int count, std::vector<std::uint32_t>& screen);

    int fd_ = -1;
    int width_ = 0;
    int height_ = 0;
};

// Keysyms the tests type.
inline constexpr std::uint32_t kKeyReturn = 0xff0d;
inline constexpr std::uint32_t kKeyAlt = 0xffe9;

// A free loopback port for a server to listen on.
int FreePort();

}  // namespace kf::test
