// The codec driver: method 1 runs RLE, 2 LZH and 4 LH5; any other method reads and writes
// nothing. Expanding returns the sum of the bytes written, compressing the sum of the bytes
// read; compressing fails as soon as the output would pass the input's size. Nothing yields the
// processor between buffers: the system's scheduler shares it during a long run anyway, and no
// other thread of the program waits on one.
#include <algorithm>
#include <cstring>
#include <memory>

#include "codec_io.h"
#include "codecs.h"
#include "kf/codec.h"

namespace kf {
namespace codec {

int ProgressPercent(std::int64_t done, std::int64_t total) {
    if (total <= 0) return 0;
    if (total <= 100000) return static_cast<int>(done * 100 / total);
    return static_cast<int>(done / (total / 100));
}

CodecIo::CodecIo(TStream& dest, TStream& source, Options options)
    : dest_(dest), source_(source), opt_(std::move(options)) {
    outLimit_ = static_cast<std::size_t>(
        std::clamp<std::int64_t>(opt_.outputBudget, 0, static_cast<std::int64_t>(kBufferSize)));
}

std::uint8_t CodecIo::Refill() {
    endOfInput_ = true;
    if (stopped_ || opt_.inputBudget <= 0) return 0;
    chunk_ =
        static_cast<std::size_t>(std::min(static_cast<std::int64_t>(chunk_), opt_.inputBudget));
    std::size_t got = source_.Read(in_, chunk_);
    opt_.inputBudget -= static_cast<std::int64_t>(got);
    if (got == 0) return 0;
    if (opt_.onShowProgress) {
        readSoFar_ += static_cast<std::int64_t>(got);
        int percent = ProgressPercent(readSoFar_, readSoFar_ + opt_.inputBudget);
        opt_.onShowProgress(percent);
        if (percent == -1) {
            // The host cancelled: this entry's input ends here for the rest of the run.
            stopped_ = true;
            return 0;
        }
    }
    // Sum before deciphering: the bytes as they are stored.
    for (std::size_t i = 0; i < got; ++i) inSum_ += in_[i];
    if (opt_.decipher) ApplyKey(in_, got);
    inPos_ = 1;
    inEnd_ = got;
    endOfInput_ = false;
    return in_[0];
}

void CodecIo::ApplyKey(std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        p[i] ^= static_cast<std::uint8_t>(opt_.key >> (8 * keyIndex_));
        keyIndex_ = (keyIndex_ + 1) & 3;
    }
}

void CodecIo::MakeRoom() {
    if (opt_.outputBudget - static_cast<std::int64_t>(outPos_) <= 0) throw EUnableToCompress();
    Flush();
}

void CodecIo::WriteBytes(const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        if (outPos_ >= outLimit_) MakeRoom();
        std::size_t k = std::min(n, outLimit_ - outPos_);
        std::memcpy(out_ + outPos_, p, k);
        outPos_ += k;
        p += k;
        n -= k;
    }
}

void CodecIo::Flush() {
    if (outPos_ == 0) return;
    if (opt_.encipher) ApplyKey(out_, outPos_);
    for (std::size_t i = 0; i < outPos_; ++i) outSum_ += out_[i];
    dest_.WriteAll(out_, outPos_);
    opt_.outputBudget -= static_cast<std::int64_t>(outPos_);
    outPos_ = 0;
    outLimit_ = static_cast<std::size_t>(
        std::clamp<std::int64_t>(opt_.outputBudget, 0, static_cast<std::int64_t>(kBufferSize)));
}

void CodecIo::SkipUnread() {
    if (opt_.inputBudget <= 0) return;
    std::int64_t left = std::max<std::int64_t>(source_.Size() - source_.Position(), 0);
    source_.Seek(std::min(opt_.inputBudget, left), SeekOrigin::Current);
    opt_.inputBudget = 0;
}

namespace {

// Returns false when the method has no codec: then nothing is read.
bool Expand(CodecIo& io, std::uint8_t method, std::int64_t size) {
    switch (method) {
        case kMethodRLE:
            RleDecode(io, size);
            return true;
        case kMethodLZH:
            LzhDecode(io, size);
            return true;
        case kMethodLH5:
            Lh5Decode(io, size);
            return true;
        default:
            return false;
    }
}

void Compress(CodecIo& io, std::uint8_t method) {
    switch (method) {
        case kMethodRLE:
            RleEncode(io);
            break;
        case kMethodLZH:
            LzhEncode(io);
            break;
        case kMethodLH5:
            Lh5Encode(io);
            break;
        default:
            break;
    }
}

}  // namespace
}  // namespace codec

std::uint32_t RunCodec(const CodecSettings& settings, TStream& dest, TStream& source,
                       std::int64_t inputBudget, std::int64_t outputCount, std::uint8_t method,
                       CodecMode mode, bool lockIs2) {
    const bool expanding = mode == CodecMode::Expand;
    codec::CodecIo::Options options;
    options.inputBudget = inputBudget;
    // Compressing must never grow the data; expanding is bounded by the codecs themselves.
    options.outputBudget = expanding ? 2147483647 : inputBudget;
    options.key = static_cast<std::uint32_t>(settings.key);
    options.decipher = expanding && settings.key != 0 && lockIs2;
    options.encipher = !expanding && settings.key != 0;
    options.onShowProgress = settings.onShowProgress;

    // Two 8 KiB buffers plus state: kept off the caller's stack.
    auto io = std::make_unique<codec::CodecIo>(dest, source, std::move(options));
    if (expanding) {
        bool ran = codec::Expand(*io, method, std::max<std::int64_t>(outputCount, 0));
        io->Flush();
        // The next entry starts after this one's data, wherever the decoder stopped reading.
        if (ran) io->SkipUnread();
        return io->OutputSum();
    }
    codec::Compress(*io, method);
    io->Flush();
    return io->InputSum();
}

}  // namespace kf
