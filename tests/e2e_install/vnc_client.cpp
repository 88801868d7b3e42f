/*
 * A loopback RFB client. Connect retries a TCP connection until its deadline. Handshake then
 * settles the version, security type 1 and a shared session, keeps the screen size, and asks for
 * raw 32-bit pixels. Screen requests the whole framebuffer and skips bell and cut-text messages
 * until an update arrives, whose rectangles ReadRectangles copies into a width×height buffer.
 * Every read goes through ReadExact, so a closed socket or the receive timeout makes the caller
 * return false or an empty screen.
 */
#include "vnc_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace kf::test {
namespace {

// Client-to-server types; the server-to-client types below reuse small numbers, so kSetPixelFormat
// and kFramebufferUpdate are both 0.
constexpr std::uint8_t kSetPixelFormat = 0;
constexpr std::uint8_t kSetEncodings = 2;
constexpr std::uint8_t kUpdateRequest = 3;
constexpr std::uint8_t kKeyEvent = 4;
constexpr std::uint8_t kFramebufferUpdate = 0;
constexpr std::uint8_t kBell = 2;
constexpr std::uint8_t kCutText = 3;

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// Appends the low 16 bits high byte first, the byte order RFB uses for every integer.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xffff);
}

unsigned Get16(const std::uint8_t* p) {
    return static_cast<unsigned>(p[0] << 8 | p[1]);
}

std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Get16(p)) << 16 | Get16(p + 2);
}

}  // namespace

// Binding port 0 lets the kernel choose a port, which getsockname reads back before the socket is
// closed.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t size = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
    close(fd);
    return ntohs(addr.sin_port);
}

bool VncClient::Connect(int port, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // A socket whose connect failed is closed and a fresh one is made on each attempt, 50 ms
    // apart.
    while (std::chrono::steady_clock::now() < deadline) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = Loopback(port);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            timeval timeout{10, 0};
            // Without this receive timeout, ReadExact could block for good on a server that stops
            // sending.
            setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            return Handshake();
        }
        close(fd_);
        fd_ = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

VncClient::~VncClient() {
    if (fd_ >= 0) close(fd_);
}

bool VncClient::ReadExact(void* data, std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        // recv may return fewer bytes than asked, so the loop continues; 0 means the server closed
        // the connection.
        const ssize_t n = recv(fd_, p, size, 0);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void VncClient::Write(const std::vector<std::uint8_t>& bytes) {
    send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Version, no security, shared session; then 32-bit pixels 0xRRGGBB in raw encoding.
bool VncClient::Handshake() {
    char version[12];
    if (!ReadExact(version, sizeof version)) return false;
    send(fd_, version, sizeof version, MSG_NOSIGNAL);
    // The version reads like "RFB 003.008\n", so the three characters from offset 8 give the minor
    // number, here 8.
    const int minor = std::stoi(std::string(version + 8, 3));
    if (minor >= 7) {
        std::uint8_t count = 0;
        if (!ReadExact(&count, 1) || count == 0) return false;
        std::vector<std::uint8_t> types(count);
        if (!ReadExact(types.data(), count)) return false;
        // Servers of 3.7 and later list their security types; the client answers 1, no security,
        // whatever the list holds.
        Write({1});
        std::uint8_t result[4];
        // Only 3.8 and later follow with a 4-byte security result, which is read to keep the
        // stream aligned.
        if (minor >= 8 && !ReadExact(result, 4)) return false;
    } else {
        std::uint8_t type[4];
        // A 3.3 server chooses the type itself, and only type 1 is accepted.
        if (!ReadExact(type, 4) || Get32(type) != 1) return false;
    }
    // ClientInit with the shared flag set.
    Write({1});
    std::uint8_t init[24];
    // ServerInit: width, height, a 16-byte pixel format, then the name length; the name is read
    // only to reach the next message.
    if (!ReadExact(init, sizeof init)) return false;
    width_ = static_cast<int>(Get16(init));
    height_ = static_cast<int>(Get16(init + 2));
    std::string name(Get32(init + 20), '\0');
    if (!ReadExact(name.data(), name.size())) return false;
    // 32 bits per pixel, depth 24, little-endian, true colour, each maximum 255, shifts 16, 8 and
    // 0 for red, green and blue.
    Write({kSetPixelFormat, 0, 0, 0, 32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0});
    // One encoding, 0 (raw), so every rectangle arrives as plain pixels.
    std::vector<std::uint8_t> encodings = {kSetEncodings, 0};
    Put16(encodings, 1);
    Put32(encodings, 0);
    Write(encodings);
    return true;
}

std::vector<std::uint32_t> VncClient::Screen() {
    // Incremental flag 0 asks for the full screen, not only the changes.
    std::vector<std::uint8_t> request = {kUpdateRequest, 0};
    for (unsigned value : {0u, 0u, static_cast<unsigned>(width_), static_cast<unsigned>(height_)})
        Put16(request, value);
    Write(request);
    // Pixels that no rectangle covers stay 0.
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(width_ * height_), 0);
    for (;;) {
        std::uint8_t type = 0;
        if (!ReadExact(&type, 1)) return {};
        if (type == kBell) continue;
        std::uint8_t header[7];
        if (type == kCutText) {
            if (!ReadExact(header, 7)) return {};
            std::string text(Get32(header + 3), '\0');
            if (!ReadExact(text.data(), text.size())) return {};
            continue;
        }
        // Any other type has a length this client cannot know, so it gives up; the header is a
        // padding byte and the rectangle count.
        if (type != kFramebufferUpdate || !ReadExact(header, 3)) return {};
        if (!ReadRectangles(static_cast<int>(Get16(header + 1)), screen)) return {};
        return screen;
    }
}

bool VncClient::ReadRectangles(int count, std::vector<std::uint32_t>& screen) {
    for (int i = 0; i < count; ++i) {
        std::uint8_t rect[12];
        // Each rectangle header holds x, y, w, h and a 32-bit encoding, which must be raw.
        if (!ReadExact(rect, sizeof rect) || Get32(rect + 8) != 0) return false;
        const int x = static_cast<int>(Get16(rect)), y = static_cast<int>(Get16(rect + 2));
        const int w = static_cast<int>(Get16(rect + 4)), h = static_cast<int>(Get16(rect + 6));
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
        if (!ReadExact(pixels.data(), pixels.size() * 4)) return false;
        // Rectangles are clipped: at x=1020 with w=10 on a 1024-wide screen, only 4 columns are
        // stored.
        for (int row = 0; row < h && y + row < height_; ++row)
            for (int col = 0; col < w && x + col < width_; ++col)
                screen[static_cast<std::size_t>((y + row) * width_ + x + col)] =
                    pixels[static_cast<std::size_t>(row * w + col)] & 0xffffff;
    }
    return true;
}

void VncClient::Press(const std::vector<std::uint32_t>& keys) {
    auto event = [this](std::uint32_t key, bool down) {
        std::vector<std::uint8_t> message = {kKeyEvent, down ? std::uint8_t{1} : std::uint8_t{0}, 0,
                                             0};
        Put32(message, key);
        Write(message);
    };
    for (std::uint32_t key : keys) event(key, true);
    // For {kKeyAlt, kKeyReturn} this sends Alt down, Return down, Return up, Alt up.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) event(*it, false);
}

}  // namespace kf::test
