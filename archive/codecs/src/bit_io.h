// Bits of the LZH and LH5 streams, most significant bit of each byte first. The writers pad
// their last byte with zero bits; a reader accepts up to 16 zero bits past the data, for a
// writer that leaves its last two bytes of zeros unwritten, and treats more as a cut entry.
#pragma once

#include <cstdint>

#include "codec_io.h"
#include "kf/codec.h"

namespace kf::codec {

// Most significant bit first. Bits past the end of the input read as 0, but only a few: a
// complete stream holds every bit its decoder takes (our writers end with a padded byte),
// so a decoder that has taken more than kPaddingBits of them is reading a cut or garbled
// entry, and CheckEnd stops it before it makes up the rest of a claimed size.
class BitReader {
  public:
    // Room for a writer that leaves its last two bytes of zero bits unwritten.
    static constexpr int kPaddingBits = 16;

    explicit BitReader(CodecIo& io) : io_(io) {}

    // Throws EEntryDataEnded when more than kPaddingBits bits past the input were taken.
    void CheckEnd() const {
        if (padBits_ > count_ + kPaddingBits) throw EEntryDataEnded();
    }

    // Makes at least 57 bits available.
    void Refill() {
        if (io_.Buffered() >= 8) {
            // Whole bytes that fit below the bits held, in one load.
            const int bytes = (63 - count_) >> 3;
            const std::uint8_t* p = io_.BufferedBytes();
            std::uint64_t v = 0;
            for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
            const int kept = count_ + 8 * bytes;
            acc_ |= (v >> count_) & ~(~std::uint64_t{0} >> kept);
            io_.Take(static_cast<std::size_t>(bytes));
            count_ = kept;
            return;
        }
        while (count_ <= 56) {
            acc_ |= static_cast<std::uint64_t>(io_.ReadByte()) << (56 - count_);
            if (io_.EndOfInput()) padBits_ += 8;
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
        Need(n);
        return Take(n);
    }
    // Get without the refill: n (at most 32) bits must be available.
    std::uint32_t Take(int n) {
        if (n == 0) return 0;
        auto v = static_cast<std::uint32_t>(acc_ >> (64 - n));
        Skip(n);
        return v;
    }

  private:
    CodecIo& io_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
    // Zero bits fetched past the end of the input; they are the last of the count_ held.
    int padBits_ = 0;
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
