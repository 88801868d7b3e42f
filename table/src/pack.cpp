// PACK: the table without its deleted records. The live records are written to a new file
// beside the table, which replaces it whole, so that a stop at any moment leaves either the old
// table or the packed one, never a half-moved one. A table held in memory packs in place.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dbf_engine.h"
#include "kf/file_replacement.h"
#include "table_internal.h"

namespace kf::dbf {
namespace {

PackStepHook& StepHook() {
    static PackStepHook hook;
    return hook;
}

void Reached(PackStep step) {
    if (StepHook()) StepHook()(step);
}

// Writes count bytes at offset `at` of the packed file; false, reported, when they do not fit.
bool Put(int fd, const std::uint8_t* bytes, std::size_t count, std::int64_t at,
         const std::string& packError) {
    const ssize_t put = detail::WriteAt(fd, bytes, count, at);
    if (put == static_cast<ssize_t>(count)) return true;
    return Fail(put < 0 ? OsErrorCode(errno) : kErrShortWrite, packError);
}

// Reads count bytes of the table at offset `at`; false, reported, when the file holds fewer.
bool Get(WorkArea& area, std::uint8_t* bytes, std::size_t count, std::int64_t at) {
    const ssize_t got = detail::ReadAt(area.fd, bytes, count, at);
    if (got == static_cast<ssize_t>(count)) return true;
    return Fail(got < 0 ? OsErrorCode(errno) : kErrShortRead,
                "File:  " + area.fileName + "  [GetDbfRecord]");
}

// Copies the live records of the table into the packed file after its header, in runs of
// records; `live` counts them. The stored bytes are copied as they are: unscrambling and
// scrambling again gives them back. With one hook only, a record after the first deleted one
// passes through that hook as reading and writing it again would take it.
bool CopyLiveRecords(WorkArea& area, int out, std::int64_t& live, const std::string& packError) {
    const std::int64_t length = area.recordLength;
    const std::int64_t run = std::max<std::int64_t>(1, (256 * 1024) / length);
    std::vector<std::uint8_t> in(static_cast<std::size_t>(run * length));
    std::vector<std::uint8_t> kept(in.size());
    const bool rescramble = (area.encrypt != nullptr) != (area.decrypt != nullptr);
    bool moving = false;
    std::int64_t at = area.headerLength;
    for (std::int64_t n = 1; n <= area.recCount;) {
        const std::int64_t count = std::min(run, area.recCount - n + 1);
        if (!Get(area, in.data(), static_cast<std::size_t>(count * length),
                 area.headerLength + (n - 1) * length))
            return false;
        std::size_t keptBytes = 0;
        for (std::int64_t k = 0; k < count; ++k) {
            const std::uint8_t* record = &in[static_cast<std::size_t>(k * length)];
            if (record[0] == '*') {
                moving = true;
                continue;
            }
            ++live;
            std::uint8_t* copy = &kept[keptBytes];
            std::memcpy(copy, record, static_cast<std::size_t>(length));
            keptBytes += static_cast<std::size_t>(length);
            if (moving && rescramble) {
                detail::Scramble(area.decrypt, area, copy);
                detail::Scramble(area.encrypt, area, copy);
            }
        }
        if (keptBytes > 0 && !Put(out, kept.data(), keptBytes, at, packError)) return false;
        at += static_cast<std::int64_t>(keptBytes);
        n += count;
    }
    return true;
}

// The table's header, dated today and counting `live` records, goes in front of the records and
// the end-of-file marker after them. `prolog` receives the new prolog.
bool PutHeaderAndEnd(WorkArea& area, int out, std::int64_t live,
                     std::array<std::uint8_t, 32>& prolog, const std::string& packError) {
    std::vector<std::uint8_t> header(static_cast<std::size_t>(area.headerLength));
    if (!Get(area, header.data(), header.size(), 0)) return false;
    WorkArea stamp;
    stamp.prolog = area.prolog;
    stamp.dbase2 = area.dbase2;
    stamp.recCount = live;
    detail::StampProlog(stamp);
    prolog = stamp.prolog;
    std::copy_n(prolog.begin(), area.dbase2 ? 6 : 8, header.begin());
    const std::uint8_t eof = 0x1A;
    return Put(out, header.data(), header.size(), 0, packError) &&
           Put(out, &eof, 1, area.headerLength + live * area.recordLength, packError);
}

// The file the table's name leads to, links followed: the packed table takes its place there.
std::string RealName(const std::string& fileName) {
    char* real = ::realpath(fileName.c_str(), nullptr);
    if (!real) return fileName;
    std::string name = real;
    std::free(real);
    return name;
}

// A descriptor of the new file of its own, locked before the file gets the table's name, so
// that no other opener ever finds the table unlocked; the lock outlives the replacement's own
// descriptor. -1, reported, on failure.
int LockedDescriptor(const FileReplacement& file, const std::string& packError) {
    const int fd = ::fcntl(file.Fd(), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    Fail(OsErrorCode(errno), packError);
    if (fd >= 0) ::close(fd);
    return -1;
}

// The packed table once it has the table's name.
struct Packed {
    int fd = -1;  // locked as the table is; -1 when the table is as it was
    std::int64_t live = 0;
    std::array<std::uint8_t, 32> prolog{};
    int commitError = 0;  // errno of a commit that failed after the rename
};

// Writes the packed table beside the table, locked, and renames it over the table.
Packed PutPackedInPlace(WorkArea& area, const std::string& packError) {
    Packed packed;
    const std::string target = RealName(area.fileName);
    // The name no longer leads to the file this area holds: nothing of anyone's is replaced.
    if (FileIdOf(target) != area.file) {
        Fail(kErrFileNotFound, packError);
        return packed;
    }
    FileReplacement file(target);
    if (file.Error() != 0) {
        Fail(detail::FileErrorCode(file.Error(), target), packError);
        return packed;
    }
    const int fd = LockedDescriptor(file, packError);
    if (fd < 0) return packed;
    if (!CopyLiveRecords(area, fd, packed.live, packError) ||
        !PutHeaderAndEnd(area, fd, packed.live, packed.prolog, packError)) {
        ::close(fd);
        return packed;
    }
    Reached(PackStep::Written);
    packed.commitError = file.Commit();
    // A failure after the rename (the folder not synced) still leaves the packed table there.
    if (packed.commitError != 0 && FileIdOf(target) != FileIdOf(fd)) {
        Fail(OsErrorCode(packed.commitError), packError);
        ::close(fd);
        return packed;
    }
    packed.fd = fd;
    return packed;
}

// The work area goes on with the packed file; the old file goes, and with it the locks held
// on it, which are taken again on the new one.
void MoveTo(WorkArea& area, const Packed& packed) {
    ::close(area.fd);
    area.fd = packed.fd;
    area.file = FileIdOf(packed.fd).value_or(FileId{});
    area.prolog = packed.prolog;
    area.recCount = packed.live;
    area.writeState = 1;
    detail::DropCache(area);
    detail::RetakeLocks(area);
}

// The packed table replaces the table and the work area goes on with it. Returns whether it
// did; `ok` is false, reported, after any failure, which leaves the table as it was unless the
// rename was made.
bool ReplaceWithPacked(WorkArea& area, const std::string& packError, bool& ok) {
    ok = false;
    Packed packed;
    {
        // A failure is reported once the unfinished file is gone: the report may end the
        // program.
        TrapSuspender quiet;
        packed = PutPackedInPlace(area, packError);
    }
    if (packed.fd < 0) return Fail(LastError(), LastErrorText());
    Reached(PackStep::Replaced);
    MoveTo(area, packed);
    ok = packed.commitError == 0 || Fail(OsErrorCode(packed.commitError), packError);
    return true;
}

// A table in a descriptor has no name to be replaced under: its live records move down over
// the deleted ones, as they are read, and the file is cut after them.
bool PackInPlace(WorkArea& area, const std::string& packError) {
    std::int64_t live = 0;
    std::array<std::uint8_t, 32> prolog{};
    if (!CopyLiveRecords(area, area.fd, live, packError) ||
        !PutHeaderAndEnd(area, area.fd, live, prolog, packError))
        return false;
    detail::DropCache(area);
    const std::int64_t end = area.headerLength + live * area.recordLength + 1;
    if (::ftruncate(area.fd, static_cast<off_t>(end)) != 0)
        return Fail(OsErrorCode(errno), packError);
    area.prolog = prolog;
    area.recCount = live;
    area.writeState = 1;
    return true;
}

}  // namespace

void SetPackStepHook(PackStepHook hook) {
    StepHook() = std::move(hook);
}

bool PackCmd(WorkArea& area) {
    if (area.recCount == 0) return true;
    const std::string& name = area.fileName;
    const bool shared = !area.exclusive;
    // Shared again afterwards, on whichever file the area then holds.
    auto reshare = [&area, &name, shared](bool ok) -> bool {
        if (shared && ::flock(area.fd, LOCK_SH | LOCK_NB) != 0)
            return Fail(OsErrorCode(errno),
                        "Cannot re-open database sharable. " + name + " [Pack]");
        return ok;
    };
    // A refused upgrade may have dropped the shared lock on the way: it is taken again.
    if (shared && ::flock(area.fd, LOCK_EX | LOCK_NB) != 0)
        return reshare(Fail(OsErrorCode(errno), "Failure to open " + name + " [Pack]"));
    if (Config().confirmPack &&
        !ShowMessageBox("Confirm", "PACK " + name, MessageButtons::OkCancel))
        return reshare(false);
    // Others may have appended while the table was shared.
    if (shared) area.recCount = std::max(area.recCount, StoredRecords(area));
    bool ok = false;
    if (area.inMemory)
        ok = PackInPlace(area, "Error packing " + name);
    else if (!ReplaceWithPacked(area, "Error packing " + name, ok))
        return reshare(false);
    if (area.recCount > 0)
        ok = GoCmd(area, 1) && ok;
    else
        SetEof(area);
    for (auto& index : area.indexes) ok = index->Rebuild(area) && ok;
    return reshare(ok);
}

}  // namespace kf::dbf
