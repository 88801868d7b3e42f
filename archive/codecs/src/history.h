// The decoders' window. Its starting content is each format's (spaces for LH5, spaces and
// zeros for LZH) and is set through Initial(); matches reach back at most the window's size.
#pragma once

#include <cstdint>
#include <cstring>

#include "codec_io.h"

namespace kf::codec {

// The decoders' window as a straight buffer: kWindow bytes of history before the write
// position, so a match never wraps. When the position passes 2 * kWindow the new bytes go to
// the sink and the last kWindow bytes move to the front.
template <int kWindow, int kMaxMatch>
class History {
  public:
    explicit History(CodecIo& io) : io_(io) {}

    // The bytes a match may reach before the first output byte.
    std::uint8_t* Initial() { return buf_; }

    void Literal(std::uint8_t c) { buf_[pos_++] = c; }

    // Copies `length` bytes starting `back` (1 to kWindow) bytes before the write position;
    // the copy may overlap what it writes.
    void Copy(int back, int length) {
        std::uint8_t* to = buf_ + pos_;
        const std::uint8_t* from = to - back;
        pos_ += length;
        if (back >= 8) {
            // Whole words; up to 7 bytes past the end are written and later overwritten.
            for (int k = 0; k < length; k += 8) std::memcpy(to + k, from + k, 8);
        } else {
            for (int k = 0; k < length; ++k) to[k] = from[k];
        }
    }

    void Settle() {
        if (pos_ >= 2 * kWindow) Slide();
    }

    void Finish() {
        io_.WriteBytes(buf_ + flushed_, pos_ - flushed_);
        flushed_ = pos_;
    }

  private:
    void Slide() {
        Finish();
        std::memmove(buf_, buf_ + pos_ - kWindow, kWindow);
        pos_ = flushed_ = kWindow;
    }

    CodecIo& io_;
    std::size_t pos_ = kWindow;
    std::size_t flushed_ = kWindow;
    std::uint8_t buf_[2 * kWindow + kMaxMatch + 8];
};

}  // namespace kf::codec
