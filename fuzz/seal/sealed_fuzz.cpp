// Checks arbitrary bytes as a sealed account list: everything a reader does before it derives
// a key from a password (the magic, the version, the length, the checksum, the derivation's
// limits).
#include <cstdint>
#include <span>

#include "kf/exception.h"
#include "kf/sealed_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const bool looks = kf::LooksSealed(bytes);
    try {
        const kf::TSealHeader header = kf::CheckSealedList(bytes, "fuzz.seal");
        // What passes is whole: a reader may decrypt it.
        if (!looks || kf::SealedSize(header.plainLength) != size) __builtin_trap();
    } catch (const kf::Exception&) {
    }
    return 0;
}
