// The encoders' search for earlier copies of the bytes ahead. What it finds is what a stream
// says, so its answer is defined by the input alone, never by the hash: the longest match, the
// nearest of equal ones, among the earlier positions that share the first three bytes, walked
// newest first and at most a given number of them. Matches reach only input bytes (the
// decoders' initial window of spaces is never used) and may overlap the bytes they produce.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "codec_io.h"

namespace kf::codec {

struct Match {
    int length = 0;
    int back = 0;  // how far before the coding position the match starts, 1 to kMaxBack
};

// Hash chains over a sliding copy of the input: the window holds 2 * kHistory bytes plus the
// look-ahead and slides down by kHistory, so a position's chain slot (pos mod kHistory) stays
// put.
template <int kMaxBack, int kMaxMatch>
class MatchFinder {
  public:
    static constexpr int kHistory = static_cast<int>(std::bit_ceil(unsigned{kMaxBack} + 1));
    static constexpr int kCapacity = 2 * kHistory + kMaxMatch + 2;

    explicit MatchFinder(CodecIo& io) : io_(io) {}

    // Bytes from the coding position to the end of the input read so far.
    int Lookahead() const { return end_ - pos_; }
    const std::uint8_t* Here() const { return buf_ + pos_; }

    // Keeps at least kMaxMatch + 2 bytes of look-ahead while the input lasts.
    void Fill() {
        if (eof_ || end_ - pos_ >= kMaxMatch + 2) return;
        if (end_ == kCapacity) Slide();
        while (end_ < kCapacity) {
            if (io_.Buffered() > 0) {
                // What the input buffer holds, at once.
                const auto n = std::min<std::size_t>(io_.Buffered(), kCapacity - end_);
                std::memcpy(buf_ + end_, io_.BufferedBytes(), n);
                io_.Take(n);
                end_ += static_cast<int>(n);
                continue;
            }
            std::uint8_t b = io_.ReadByte();
            if (io_.EndOfInput()) {
                eof_ = true;
                return;
            }
            buf_[end_++] = b;
        }
    }

    // Enters the string at the coding position into its chain.
    void Insert() {
        if (end_ - pos_ < 3) return;
        unsigned h = Hash(buf_ + pos_);
        prev_[pos_ & (kHistory - 1)] = head_[h];
        head_[h] = static_cast<std::uint16_t>(pos_ + 1);
    }

    // The longest match at the coding position (inserted already) that is longer than
    // `longerThan`, the nearest of equals, among the `candidates` newest earlier positions whose
    // first three bytes are the same; length 0 when there is none. Matches are cut at the
    // look-ahead, and the walk ends at the longest match possible.
    Match Find(int longerThan, int candidates) const {
        Match best;
        const int limit = std::min(Lookahead(), kMaxMatch);
        int need = std::max(longerThan, 2);
        if (need >= limit) return best;
        const std::uint8_t* here = buf_ + pos_;
        const std::uint32_t prefix = Prefix(here);
        int cand = prev_[pos_ & (kHistory - 1)] - 1;
        while (cand >= 0 && pos_ - cand <= kMaxBack) {
            const std::uint8_t* there = buf_ + cand;
            // Another prefix of the same hash is no candidate.
            if (Prefix(there) == prefix) {
                if (there[need] == here[need]) {
                    const int len = CommonLength(here, there, limit);
                    if (len > need) {
                        need = len;
                        best = {len, pos_ - cand};
                        if (len == limit) break;
                    }
                }
                if (--candidates == 0) break;
            }
            const int next = prev_[cand & (kHistory - 1)] - 1;
            if (next >= cand) break;
            cand = next;
        }
        return best;
    }

    void Advance() { ++pos_; }

  private:
    static std::uint32_t Prefix(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }

    static unsigned Hash(const std::uint8_t* p) {
        return (Prefix(p) * 2654435761u) >> (32 - kHashBits);
    }

    static int CommonLength(const std::uint8_t* a, const std::uint8_t* b, int limit) {
        int n = 0;
        while (n < limit) {
            std::uint64_t x, y;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            if (x != y) return std::min(limit, n + (std::countr_zero(x ^ y) >> 3));
            n += 8;
        }
        return limit;
    }

    void Slide() {
        std::memmove(buf_, buf_ + kHistory, static_cast<std::size_t>(end_ - kHistory));
        pos_ -= kHistory;
        end_ -= kHistory;
        for (auto& v : head_) v = v > kHistory ? static_cast<std::uint16_t>(v - kHistory) : 0;
        for (auto& v : prev_) v = v > kHistory ? static_cast<std::uint16_t>(v - kHistory) : 0;
    }

    static constexpr int kHashBits = 15;

    CodecIo& io_;
    int pos_ = 0;
    int end_ = 0;
    bool eof_ = false;
    // Window positions + 1; 0 ends a chain.
    std::uint16_t head_[1 << kHashBits] = {};
    std::uint16_t prev_[kHistory] = {};
    std::uint8_t buf_[kCapacity + 8] = {};  // 8 spare bytes for word compares
};

}  // namespace kf::codec
