#pragma once

#include <cstdint>
#include <functional>

#include "kf/exception.h"
#include "kf/stream.h"

namespace kf {

// Method bytes of archive entries that run through the codec driver.
enum : std::uint8_t { kMethodNON = 0, kMethodRLE = 1, kMethodLZH = 2, kMethodCUS = 3, kMethodLH5 = 4 };

enum class CodecMode { Expand, Compress };

class EUnableToCompress : public Exception {
public:
    EUnableToCompress() : Exception("Could not compress data") {}
};

class ELZHBadDecodeTable : public Exception {
public:
    ELZHBadDecodeTable() : Exception("Bad decode table in archive!") {}
};

// What a run takes from the archive component.
struct CodecSettings {
    std::int32_t key = 0;  // 0 means no key
    // Called after each input refill with the percentage; setting it to -1 ends the input.
    std::function<void(int& percent)> onShowProgress;
};

// Runs entry data between source and dest through the codec that `method` selects.
// Expanding: inputBudget is the compressed size, outputCount the expanded size, and the
// compressed bytes are deciphered when settings.key != 0 and lockIs2. Compressing: inputBudget
// is the input size and the output is enciphered when settings.key != 0.
// Returns the data checksum (sum of the uncompressed bytes, modulo 2^32). Expanding writes at
// most outputCount bytes and leaves the source just past the input budget, wherever the
// decoder stopped reading.
std::uint32_t RunCodec(const CodecSettings& settings, TStream& dest, TStream& source,
                       std::int64_t inputBudget, std::int64_t outputCount, std::uint8_t method,
                       CodecMode mode, bool lockIs2);

}  // namespace kf
