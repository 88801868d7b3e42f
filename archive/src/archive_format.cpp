#include "kf/archive_format.h"

#include <cstring>

namespace kf {
namespace {

constexpr std::array<std::uint8_t, 5> kSignature = {'S', 'P', 'I', 'S', 0x1A};

void Put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t Get16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t Get32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | at[i];
    return v;
}

}  // namespace

std::optional<std::string> MethodIdOf(std::uint8_t method) {
    if (method >= kMethodIds.size()) return std::nullopt;
    return kMethodIds[method];
}

std::array<std::uint8_t, kArchiveHeaderSize> EncodeArchiveHeader(const TArchiveHeader& header) {
    std::array<std::uint8_t, kArchiveHeaderSize> b{};
    std::memcpy(b.data(), kSignature.data(), kSignature.size());
    for (std::size_t i = 0; i < 3 && i < header.compressId.size(); ++i) {
        b[5 + i] = static_cast<std::uint8_t>(header.compressId[i]);
    }
    Put32(&b[8], static_cast<std::uint32_t>(header.archiveTotalSize));
    b[12] = header.archiveType;
    Put32(&b[13], static_cast<std::uint32_t>(header.reserved));
    Put32(&b[17], static_cast<std::uint32_t>(header.lockFlag));
    return b;
}

bool DecodeArchiveHeader(const std::uint8_t* bytes, TArchiveHeader& header) {
    if (std::memcmp(bytes, kSignature.data(), kSignature.size()) != 0) return false;
    header.compressId.assign(reinterpret_cast<const char*>(bytes + 5), 3);
    header.archiveTotalSize = static_cast<std::int32_t>(Get32(bytes + 8));
    header.archiveType = bytes[12];
    header.reserved = static_cast<std::int32_t>(Get32(bytes + 13));
    header.lockFlag = static_cast<std::int32_t>(Get32(bytes + 17));
    return true;
}

std::array<std::uint8_t, kFileHeaderSize> EncodeFileHeader(const TFileHeader& header) {
    std::array<std::uint8_t, kFileHeaderSize> b{};
    Put16(&b[0], static_cast<std::uint16_t>(header.name.size()));
    Put32(&b[2], header.fileDate);
    Put16(&b[6], static_cast<std::uint16_t>(header.attributes));
    Put32(&b[8], static_cast<std::uint32_t>(header.expandedSize));
    Put32(&b[12], static_cast<std::uint32_t>(header.compressedSize));
    b[16] = header.method;
    Put32(&b[17], header.checksum);
    Put32(&b[21], static_cast<std::uint32_t>(header.entryLock));
    return b;
}

TFileHeader DecodeFileHeader(const std::uint8_t* bytes, std::int16_t& nameLength) {
    TFileHeader h;
    nameLength = static_cast<std::int16_t>(Get16(bytes));
    h.fileDate = Get32(bytes + 2);
    h.attributes = static_cast<std::int16_t>(Get16(bytes + 6));
    h.expandedSize = static_cast<std::int32_t>(Get32(bytes + 8));
    h.compressedSize = static_cast<std::int32_t>(Get32(bytes + 12));
    h.method = bytes[16];
    h.checksum = Get32(bytes + 17);
    h.entryLock = static_cast<std::int32_t>(Get32(bytes + 21));
    return h;
}

}  // namespace kf
