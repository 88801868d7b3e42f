#include <algorithm>
#include <array>

#include "kf/compress.h"

namespace kf {
namespace {

constexpr std::size_t kBlockSize = 8192;

void CopyStored(TStream& dest, TStream& source, std::int64_t count) {
    std::array<std::uint8_t, kBlockSize> block;
    while (count > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count, kBlockSize));
        std::size_t got = source.Read(block.data(), want);
        if (got == 0) return;
        dest.WriteAll(block.data(), got);
        count -= static_cast<std::int64_t>(got);
    }
}

bool RunsThroughCodec(std::uint8_t method) {
    return method == kMethodRLE || method == kMethodLZH || method == kMethodLH5;
}

// The entry's data ends before its stated size: no method can make its contents from it.
bool DataCutShort(TStream& source, const TFileHeader& entry) {
    return source.Size() - source.Position() < entry.compressedSize;
}

}  // namespace

void TCompress::ExpandEntryData(TStream& dest, TStream& source, const TFileHeader& entry,
                                const std::string& compressId) const {
    if (entry.method != kMethodNON && entry.entryLock > 0 && key_ == 0) throw EInvalidKey();
    if ((entry.method == kMethodNON || RunsThroughCodec(entry.method)) &&
        DataCutShort(source, entry)) {
        throw EBadChecksum();
    }
    if (entry.method == kMethodNON) {
        // Stored entries are taken as they are: no key test, no checksum test.
        CopyStored(dest, source, entry.compressedSize);
        return;
    }
    std::uint32_t computed = 0;
    if (RunsThroughCodec(entry.method)) {
        try {
            computed = RunCodec({key_, OnShowProgress}, dest, source, entry.compressedSize,
                                entry.expandedSize, entry.method, CodecMode::Expand,
                                entry.entryLock == kLockEnciphered);
        } catch (const ELZHBadDecodeTable&) {
            // A wrong key garbles the code tables.
            if (entry.entryLock > 0) throw EInvalidKey();
            throw;
        } catch (const EEntryDataEnded&) {
            // Bad data, as a failed checksum test would find it.
            if (entry.entryLock > 0) throw EInvalidKey();
            throw EBadChecksum();
        }
    } else if (entry.method == kMethodCUS && OnExpand) {
        OnExpand(dest, source, entry.compressedSize, entry.expandedSize, compressId, computed);
    }
    if (computed == entry.checksum) return;
    if (entry.entryLock <= 0) throw EBadChecksum();
    if (static_cast<std::uint32_t>(key_) + computed == entry.checksum) return;
    throw EInvalidKey();
}

}  // namespace kf
