// What every codec stream passes through. The compressed bytes of an entry are XORed with the
// key's little-endian bytes k0 k1 k2 k3 in turn, restarting at k0 for every entry, when it is
// written with a key or read with key lock 2. The data checksum is the sum modulo 2^32 of the
// uncompressed bytes. Reads never pass the entry's compressed size; past it, or when the source
// has no more, a read gives 0 and the end of the input, which a host's progress handler can
// also call early.
#pragma once

#include <cstdint>
#include <functional>

#include "kf/stream.h"

namespace kf::codec {

constexpr std::size_t kBufferSize = 8192;

// progress(done, total) as a percentage, coarse above 100000 so the product cannot overflow.
int ProgressPercent(std::int64_t done, std::int64_t total);

// The byte source and sink of one run: buffered reads within the input budget with the key
// deciphered, buffered writes within the output budget with the key enciphered, and both sums.
class CodecIo {
  public:
    struct Options {
        std::int64_t inputBudget = 0;
        std::int64_t outputBudget = 0;
        std::uint32_t key = 0;
        bool decipher = false;
        bool encipher = false;
        std::function<void(int&)> onShowProgress;
    };

    CodecIo(TStream& dest, TStream& source, Options options);
    CodecIo(const CodecIo&) = delete;
    CodecIo& operator=(const CodecIo&) = delete;

    // The next byte, or 0 with EndOfInput() true once the input has ended.
    std::uint8_t ReadByte() {
        if (inPos_ < inEnd_) return in_[inPos_++];
        return Refill();
    }
    bool EndOfInput() const { return endOfInput_; }
    // The buffered input not yet taken, for readers that take several bytes at once.
    std::size_t Buffered() const { return inEnd_ - inPos_; }
    const std::uint8_t* BufferedBytes() const { return in_ + inPos_; }
    void Take(std::size_t n) { inPos_ += n; }

    void WriteByte(std::uint8_t c) {
        if (outPos_ >= outLimit_) MakeRoom();
        out_[outPos_++] = c;
    }
    // Same as WriteByte for each byte in turn.
    void WriteBytes(const std::uint8_t* p, std::size_t n);

    // Writes what the output buffer holds.
    void Flush();
    // Moves the source past the part of the input budget that was never read.
    void SkipUnread();

    std::uint32_t InputSum() const { return inSum_; }
    std::uint32_t OutputSum() const { return outSum_; }

  private:
    std::uint8_t Refill();
    void MakeRoom();
    void ApplyKey(std::uint8_t* p, std::size_t n);

    TStream& dest_;
    TStream& source_;
    Options opt_;
    std::uint8_t in_[kBufferSize];
    std::uint8_t out_[kBufferSize];
    std::size_t inPos_ = 0;
    std::size_t inEnd_ = 0;
    std::size_t chunk_ = kBufferSize;
    std::int64_t readSoFar_ = 0;
    bool endOfInput_ = false;
    bool stopped_ = false;
    std::size_t outPos_ = 0;
    std::size_t outLimit_ = 0;
    std::uint32_t inSum_ = 0;
    std::uint32_t outSum_ = 0;
    unsigned keyIndex_ = 0;
};

}  // namespace kf::codec
