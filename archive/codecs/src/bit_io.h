#pragma once

#include <cstdint>

#include "codec_io.h"

namespace kf::codec {

// Most significant bit first. Bits past the end of the input read as 0.
class BitReader {
  public:
    explicit BitReader(CodecIo& io) : io_(io) {}

    // Makes at least 57 bits available.
    void Refill() {
        while (count_ <= 56) {
            acc_ |= static_cast<std::uint64_t>(io_.ReadByte()) << (56 - count_);
            count_ += 8;
        }
    }
    // Guarantees `n` (at most 57) bits for Peek and Skip.
    void Need(int n) {
        if (count_ < n) Refill();
    }
    // The next 16 bits without consuming them.
    std::uint32_t Peek16() const { return static_cast<std::uint32_t>(acc_ >> 48); }
    std::uint64_t PeekAll() const { return acc_; }
    void Skip(int n) {
        acc_ <<= n;
        count_ -= n;
    }
    std::uint32_t Get(int n) {
        if (n == 0) return 0;
        Need(n);
        auto v = static_cast<std::uint32_t>(acc_ >> (64 - n));
        Skip(n);
        return v;
    }

  private:
    CodecIo& io_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
};

// Most significant bit first; only whole bytes are written, Finish pads the last one with 0.
class BitWriter {
  public:
    explicit BitWriter(CodecIo& io) : io_(io) {}

    // n at most 32.
    void Put(int n, std::uint32_t value) {
        if (n == 0) return;
        acc_ |= static_cast<std::uint64_t>(value & ((std::uint64_t{1} << n) - 1))
                << (64 - count_ - n);
        count_ += n;
        while (count_ >= 8) {
            io_.WriteByte(static_cast<std::uint8_t>(acc_ >> 56));
            acc_ <<= 8;
            count_ -= 8;
        }
    }
    void Finish() {
        if (count_ > 0) Put(8 - count_, 0);
    }

  private:
    CodecIo& io_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
};

}  // namespace kf::codec
