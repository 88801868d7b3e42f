#pragma once

#include <cstdint>
#include <functional>

#include "kf/exception.h"
#include "kf/stream.h"

namespace kf {

// Method bytes of archive entries that run through the codec driver.
enum : std::uint8_t {
    kMethodNON = 0,
    kMethodRLE = 1,
    kMethodLZH = 2,
    kMethodCUS = 3,
    kMethodLH5 = 4
};

enum class CodecMode { Expand, Compress };

class EUnableToCompress : public Exception {
  public:
    EUnableToCompress() : Exception("Could not compress data") {}
};

class ELZHBadDecodeTable : public Exception {
  public:
    ELZHBadDecodeTable() : Exception("Bad decode table in archive!") {}
};

// A decoder needed more bits than the entry's data holds (beyond the padding of a complete
// stream): the data is cut short or garbled, and decoding stops there.
class EEntryDataEnded : public Exception {
  public:
    EEntryDataEnded() : Exception("Entry data ended before its expanded size was reached") {}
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
// decoder stopped reading; an LZH or LH5 stream that runs out before outputCount bytes are
// made raises EEntryDataEnded, and what was not yet written then stays unwritten.
std::uint32_t RunCodec(const CodecSettings& settings, TStream& dest, TStream& source,
                       std::int64_t inputBudget, std::int64_t outputCount, std::uint8_t method,
                       CodecMode mode, bool lockIs2);

}  // namespace kf
