#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kf {

// Native messaging's framing, used on every leg of a login: a 4-byte length in the machine's
// byte order, then that many bytes of UTF-8 JSON. Our messages are a few hundred bytes; the
// limit keeps a hostile peer from making anyone hold more.
inline constexpr std::size_t kLoginFrameHeader = 4;
inline constexpr std::size_t kMaxLoginMessage = 4096;

// The frame of one message. Throws ELoginFrameTooLong beyond kMaxLoginMessage.
std::string LoginFrame(std::string_view message);

// Reads the one message of a stream as its bytes arrive. Bytes after it are not kept.
class TLoginFrameReader {
  public:
    // Takes bytes that arrived; true once the message is whole. Throws ELoginFrameTooLong as
    // soon as the length says more than kMaxLoginMessage.
    bool Feed(std::string_view bytes);

    bool Started() const { return !buffer_.empty(); }
    bool Whole() const;

    // The message, once whole; throws ELoginFrameCut before (the stream ended early).
    std::string_view Message() const;

  private:
    std::size_t Length() const;

    std::string buffer_;
};

}  // namespace kf
