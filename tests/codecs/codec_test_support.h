#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bit_builder.h"
#include "codec_io.h"
#include "codecs.h"
#include "kf/codec.h"
#include "kf/stream.h"

namespace kf::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(const std::string& s) {
    return {s.begin(), s.end()};
}

inline std::uint32_t ByteSum(const Bytes& b) {
    std::uint32_t sum = 0;
    for (auto c : b) sum += c;
    return sum;
}

struct Coded {
    Bytes bytes;
    std::uint32_t checksum = 0;
};

inline Coded Compress(std::uint8_t method, const Bytes& data, std::int32_t key = 0) {
    TMemoryStream source(data), dest;
    CodecSettings settings{key, {}};
    Coded out;
    out.checksum = RunCodec(settings, dest, source, static_cast<std::int64_t>(data.size()), 0,
                            method, CodecMode::Compress, false);
    out.bytes = dest.Bytes();
    return out;
}

inline Coded Expand(std::uint8_t method, const Bytes& coded, std::int64_t size,
                    std::int32_t key = 0, bool lockIs2 = false) {
    TMemoryStream source(coded), dest;
    CodecSettings settings{key, {}};
    Coded out;
    out.checksum = RunCodec(settings, dest, source, static_cast<std::int64_t>(coded.size()), size,
                            method, CodecMode::Expand, lockIs2);
    out.bytes = dest.Bytes();
    return out;
}

// Encodes without the driver's output budget, for data that does not shrink.
inline Bytes EncodeWithoutBudget(std::uint8_t method, const Bytes& data, std::int32_t key = 0) {
    TMemoryStream source(data), dest;
    codec::CodecIo::Options options;
    options.inputBudget = static_cast<std::int64_t>(data.size());
    options.outputBudget = std::int64_t{1} << 40;
    options.key = static_cast<std::uint32_t>(key);
    options.encipher = key != 0;
    codec::CodecIo io(dest, source, options);
    switch (method) {
        case kMethodRLE:
            codec::RleEncode(io);
            break;
        case kMethodLZH:
            codec::LzhEncode(io);
            break;
        case kMethodLH5:
            codec::Lh5Encode(io);
            break;
    }
    io.Flush();
    return dest.Bytes();
}

inline Bytes RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& c : b) c = static_cast<std::uint8_t>(gen());
    return b;
}

}  // namespace kf::test
