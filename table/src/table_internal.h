#pragma once

// Shared by the engine's sources only.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dbf_engine.h"
#include "kf/file_id.h"

namespace kf::dbf::detail {

// Reads up to count bytes at offset; returns the bytes read (fewer only at the end of the
// file) or -1 with errno set.
ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset);
// Writes count bytes at offset; returns the bytes written (fewer only when the device is
// full) or -1 with errno set.
ssize_t WriteAt(int fd, const void* buffer, std::size_t count, std::int64_t offset);

inline std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutU16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The file name without its folder ("name + extension").
std::string BaseName(const std::string& fileName);
std::string UpperCase(std::string text);
std::string Trim(std::string_view text);

bool IsValidType(char type);
// errno of opening or creating fileName as a DOS code (3 when its folder is missing).
int FileErrorCode(int err, const std::string& fileName);
// Runs a scrambler hook on bytes 1..record length - 1 of a record buffer.
void Scramble(ScramblerProc proc, WorkArea& area, std::uint8_t* buffer);
// Today's date and the record count into the prolog copy (dBASE III or II layout).
void StampProlog(WorkArea& area);
// The work area whose table is that file, nullptr when no work area holds it.
WorkArea* AreaOfTable(FileId file);
// Puts an open table into work area n (1..33), or frees it with nullptr.
void Install(int n, std::unique_ptr<WorkArea> area);

// Takes again, on area.fd, the record and file locks of shared mode that the area holds (after
// it moved to another file); a lock that cannot be had is given up.
void RetakeLocks(WorkArea& area);

// Forgets the read cache (after the file changed behind it).
void DropCache(WorkArea& area);
// Scrambles, writes and unscrambles a record buffer at record n; on failure the text is
// before + file name + after.
bool PutRecord(WorkArea& area, std::int64_t n, std::uint8_t* buffer, std::string_view before,
               std::string_view after);

}  // namespace kf::dbf::detail

namespace kf::dbf {
// Opens area.fileName and validates it (the checks of opening). On failure the
// file is closed again and the error reported.
bool OpenTable(WorkArea& area, bool exclusive, bool autoFixRecCount);
// Opens the table held by the descriptor (the area keeps a duplicate of its own) and
// validates it as OpenTable does.
bool OpenTableIn(WorkArea& area, int fd, bool autoFixRecCount);
}  // namespace kf::dbf
