// Input: two bytes of expanded size (little-endian), a flag byte, then the entry's compressed
// bytes. Flag bit 0 adds 65536 to the size, bit 1 deciphers with a key, and bits 4-7 shift
// the size right, so most runs are short.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kf/codec.h"
#include "kf/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::int64_t expanded =
        (data[0] | (data[1] << 8) | ((data[2] & 1) << 16)) >> ((data[2] >> 4) & 15);
    const bool locked = (data[2] & 2) != 0;
    kf::TMemoryStream source(std::vector<std::uint8_t>(data + 3, data + size)), dest;
    kf::CodecSettings settings{locked ? 517204938 : 0, {}};
    const auto method = static_cast<std::uint8_t>(kf::KF_FUZZ_METHOD);
    try {
        kf::RunCodec(settings, dest, source, static_cast<std::int64_t>(size - 3), expanded, method,
                     kf::CodecMode::Expand, locked);
    } catch (const kf::ELZHBadDecodeTable&) {
        if (method != kf::kMethodLH5 || dest.Size() > expanded) std::abort();
        return 0;
    } catch (const kf::EEntryDataEnded&) {
        // Only the LZ codecs stop when their data runs out, and always short of the size.
        if (method == kf::kMethodRLE || dest.Size() >= expanded) std::abort();
        return 0;
    }
    // Never more than the expanded size; the LZ codecs make all of it or stop with an error.
    if (dest.Size() > expanded) std::abort();
    if (method != kf::kMethodRLE && dest.Size() != expanded) std::abort();
    if (source.Position() != static_cast<std::int64_t>(size - 3)) std::abort();
    return 0;
}
