// The work-area table, USE, and the engine commands that navigate and change a table.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "dbf_engine.h"
#include "table_internal.h"

namespace kf::dbf {
namespace {

// Physical order: record numbers.
class PhysicalOrder final : public RecordOrder {
  public:
    std::int64_t First(WorkArea& a) override { return a.recCount > 0 ? 1 : 0; }
    std::int64_t Last(WorkArea& a) override { return a.recCount; }
    std::int64_t Next(WorkArea& a) override { return a.recNo < a.recCount ? a.recNo + 1 : 0; }
    std::int64_t Prior(WorkArea& a) override {
        return a.recNo > 1 && a.recNo <= a.recCount ? a.recNo - 1 : 0;
    }
};

PhysicalOrder g_physical;

std::string Quoted(const WorkArea& a) {
    return "Database \"" + a.alias + "\"";
}

// Reads record n and unpacks it into the image.
bool Visit(WorkArea& area, std::int64_t n) {
    if (!ReadRecord(area, n)) return false;
    UnpackRecord(area);
    return true;
}

// Both flags set, as for an empty table (nothing visible in the order).
void SetNothing(WorkArea& area) {
    SetEof(area);
    area.bof = true;
}

// Byte-range locks of shared mode, far beyond any record (they guard nothing by themselves).
constexpr off_t kLockBase = 0x40000000;

bool RangeLock(int fd, short type, off_t start, off_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool EndsWithWord(const std::string& upper, const std::string& word) {
    return upper.size() > word.size() &&
           upper.compare(upper.size() - word.size(), word.size(), word) == 0;
}

}  // namespace

RecordOrder& OrderOf(WorkArea& area) {
    if (area.controlling) return *area.controlling;
    return g_physical;
}

bool IsHidden(const WorkArea& area) {
    return Config().hideDeleted && !area.image.empty() && area.image[0] != 0;
}

void SetEof(WorkArea& area) {
    BlankImage(area);
    area.recNo = area.recCount == 0 ? 0 : area.recCount + 1;
    area.eof = true;
    area.bof = area.recCount == 0;
}

// ---- USE ---------------------------------------------------------------------------------------

namespace {

// What USE is asked to open: "<file>[ EXCLUSIVE][ ALIAS <alias>]".
struct UseCommand {
    std::string fileName;
    std::string alias;
    bool exclusive = false;
};

// The keywords, without regard to case, come off the end of the command, in any order.
UseCommand ParseUseCommand(const std::string& command) {
    UseCommand use;
    std::string rest = detail::Trim(command);
    for (;;) {
        std::string upper = detail::UpperCase(rest);
        if (EndsWithWord(upper, " EXCLUSIVE")) {
            use.exclusive = true;
            rest = detail::Trim(rest.substr(0, rest.size() - 10));
            continue;
        }
        auto at = upper.rfind(" ALIAS ");
        if (use.alias.empty() && at != std::string::npos) {
            std::string word = detail::Trim(rest.substr(at + 7));
            if (!word.empty() && word.find(' ') == std::string::npos) {
                use.alias = word;
                rest = detail::Trim(rest.substr(0, at));
                continue;
            }
        }
        break;
    }
    // The file name keeps its case (file names are case-sensitive here); it gets ".dbf" when
    // its last component has no extension.
    use.fileName = rest;
    std::string base = detail::BaseName(use.fileName);
    if (!base.empty() && base.find('.') == std::string::npos) use.fileName += ".dbf";
    // Without an alias, the file name without folder and extension.
    if (use.alias.empty()) {
        use.alias = detail::BaseName(use.fileName);
        if (auto dot = use.alias.rfind('.'); dot != std::string::npos && dot > 0)
            use.alias.resize(dot);
    }
    use.alias = detail::UpperCase(use.alias);
    if (use.alias.size() > static_cast<std::size_t>(kMaxAliasLength))
        use.alias.resize(static_cast<std::size_t>(kMaxAliasLength));
    return use;
}

// The file must not be open in another work area; reports it when it is.
bool NotOpenYet(const std::optional<FileId>& file, const UseCommand& use) {
    const WorkArea* other = file ? detail::AreaOfTable(*file) : nullptr;
    if (!other) return true;
    if (other->exclusive || use.exclusive)
        return Fail(kErrSharingViolation, "Failure to open " + use.fileName + " [USE/OpenDbf]");
    return Fail(kErrInUse, "File already in use: " + use.fileName + " [USE/OpenDbf]");
}

// The lowest free work area; 0, reported, when all are taken.
int FreeSlot() {
    for (int a = 1; a <= kMaxWorkAreas; ++a)
        if (!Area(a)) return a;
    Fail(kErrParameter, "No free workarea available [Select(0)]");
    return 0;
}

// An alias names one work area only; reports one already taken.
bool AliasFree(const std::string& alias) {
    for (int a = 1; a <= kMaxWorkAreas; ++a)
        if (Area(a) && Area(a)->alias == alias)
            return Fail(kErrParameter, "Alias name " + alias + " already in use [USE/OpenDbf]");
    return true;
}

// Opens the table into the slot, which becomes current, positioned on the first record (at
// end of file with a blank image when empty).
bool OpenInSlot(int slot, const UseCommand& use, const std::function<bool(WorkArea&)>& open) {
    auto area = std::make_unique<WorkArea>();
    area->number = slot;
    area->fileName = use.fileName;
    area->alias = use.alias;
    if (!open(*area)) return false;
    WorkArea& a = *area;
    detail::Install(slot, std::move(area));
    Select(slot);
    if (a.recCount == 0)
        SetNothing(a);
    else
        GoTopCmd(a);
    return true;
}

}  // namespace

int Use(const std::string& command, bool autoFixRecCount) {
    ClearError();
    const UseCommand use = ParseUseCommand(command);
    if (!NotOpenYet(FileIdOf(use.fileName), use)) return 0;
    const int slot = FreeSlot();
    if (slot == 0 || !AliasFree(use.alias)) return 0;
    return OpenInSlot(
               slot, use,
               [&](WorkArea& area) { return OpenTable(area, use.exclusive, autoFixRecCount); })
               ? slot
               : 0;
}

int UseDescriptor(int fd, const std::string& name, const std::string& alias, bool autoFixRecCount) {
    ClearError();
    UseCommand use;
    use.fileName = name;
    use.alias = detail::UpperCase(alias.substr(0, static_cast<std::size_t>(kMaxAliasLength)));
    use.exclusive = true;
    if (!NotOpenYet(FileIdOf(fd), use)) return 0;
    const int slot = FreeSlot();
    if (slot == 0 || !AliasFree(use.alias)) return 0;
    return OpenInSlot(slot, use,
                      [&](WorkArea& area) { return OpenTableIn(area, fd, autoFixRecCount); })
               ? slot
               : 0;
}

bool CloseArea(int n) {
    WorkArea* area = Area(n);
    if (!area) return true;
    bool ok = CloseTable(*area);
    detail::Install(n, nullptr);
    return ok;
}

void CloseAll() {
    TrapSuspender quiet;
    for (int a = 1; a <= kMaxWorkAreas; ++a) CloseArea(a);
}

// ---- Navigation --------------------------------------------------------------------------------

bool GoCmd(WorkArea& area, std::int64_t n) {
    if (n < 1 || n > area.recCount) {
        SetEof(area);
        return Fail(kErrRecordRange,
                    "Invalid record number = " + std::to_string(n) + " " + Quoted(area) + " [GO]");
    }
    return Visit(area, n);
}

namespace {

// Stands on the first record from one end of the order that is not hidden.
bool GoEnd(WorkArea& area, bool top) {
    RecordOrder& order = OrderOf(area);
    for (std::int64_t r = top ? order.First(area) : order.Last(area); r != 0;
         r = top ? order.Next(area) : order.Prior(area)) {
        if (!Visit(area, r)) return false;
        if (!IsHidden(area)) {
            area.bof = area.eof = false;
            return true;
        }
    }
    SetNothing(area);
    return true;
}

}  // namespace

bool GoTopCmd(WorkArea& area) {
    return GoEnd(area, true);
}

bool GoBottomCmd(WorkArea& area) {
    return GoEnd(area, false);
}

bool SkipCmd(WorkArea& area, std::int64_t n) {
    RecordOrder& order = OrderOf(area);
    if (n == 0) {
        if (area.recNo >= 1 && area.recNo <= area.recCount) return Visit(area, area.recNo);
        return true;
    }
    if (n > 0) {
        for (std::int64_t i = 0; i < n && !area.eof; ++i) {
            std::int64_t r = area.recNo >= 1 && area.recNo <= area.recCount ? order.Next(area) : 0;
            for (;;) {
                if (r == 0) {
                    SetEof(area);
                    break;
                }
                if (!Visit(area, r)) return false;
                if (!IsHidden(area)) break;
                r = order.Next(area);
            }
        }
        return true;
    }
    for (std::int64_t i = 0; i < -n; ++i) {
        std::int64_t r = area.eof ? order.Last(area) : order.Prior(area);
        for (;;) {
            if (r == 0) {
                // Before the first record: stay on the first visible one, beginning-of-file set.
                if (!GoTopCmd(area)) return false;
                if (!area.eof) area.bof = true;
                return true;
            }
            if (!Visit(area, r)) return false;
            if (!IsHidden(area)) break;
            r = order.Prior(area);
        }
        area.bof = area.eof = false;
    }
    return true;
}

// ---- Changes -----------------------------------------------------------------------------------

bool ReplaceCmd(WorkArea& area) {
    if (area.recNo < 1) return Fail(kErrRecordRange, Quoted(area) + " is empty." + " [REPLACE]");
    if (area.recNo > area.recCount)
        return Fail(kErrRecordRange, Quoted(area) + " is at EOF." + " [REPLACE]");
    const std::int64_t n = area.recNo;
    if (!area.indexes.empty() && !ReadRecordInto(area, n, area.record2.data())) return false;
    PackRecord(area);
    if (!WriteRecord(area, n)) return false;
    bool ok = true;
    for (auto& index : area.indexes) ok = index->KeyUpdate(area, n, area.record2.data()) && ok;
    return ok;
}

bool AppendCmd(WorkArea& area) {
    if (!area.exclusive) {
        // Others may have appended since we looked: append after the last complete record.
        area.recCount = std::max(area.recCount, StoredRecords(area));
    }
    PackRecord(area);
    if (!AppendRecord(area)) return false;
    area.bof = area.eof = false;
    bool ok = true;
    for (auto& index : area.indexes) ok = index->KeyAdd(area, area.recNo) && ok;
    return ok;
}

namespace {

bool WriteFlag(WorkArea& area, bool deleted, const char* op) {
    if (area.recNo < 1 || area.recNo > area.recCount)
        return Fail(kErrInvalidOperation, area.alias + " at EOF [" + op + "]");
    if (!area.exclusive && !area.fileLocked && !area.lockedRecords.count(area.recNo))
        return Fail(kErrRecordNotLocked, std::string("Record not locked [") + op + "]");
    area.image[0] = deleted ? 1 : 0;
    area.record[0] = deleted ? '*' : ' ';
    return WriteDeletionFlag(area, area.recNo);
}

}  // namespace

bool DeleteCmd(WorkArea& area) {
    return WriteFlag(area, true, "DeleteRec");
}
bool RecallCmd(WorkArea& area) {
    return WriteFlag(area, false, "RecallRec");
}

// ---- Locks -------------------------------------------------------------------------------------

bool LockRecord(WorkArea& area, std::int64_t n) {
    if (area.exclusive || area.fileLocked) return true;
    if (!RangeLock(area.fd, F_WRLCK, kLockBase + static_cast<off_t>(n), 1)) return false;
    area.lockedRecords.insert(n);
    return true;
}

void UnlockRecord(WorkArea& area, std::int64_t n) {
    if (area.exclusive || !area.lockedRecords.count(n)) return;
    RangeLock(area.fd, F_UNLCK, kLockBase + static_cast<off_t>(n), 1);
    area.lockedRecords.erase(n);
}

bool LockFile(WorkArea& area) {
    if (area.exclusive || area.fileLocked) return true;
    // The whole lock range: conflicts with any record lock of another opener.
    if (!RangeLock(area.fd, F_WRLCK, kLockBase, 0)) return false;
    area.fileLocked = true;
    return true;
}

void UnlockFile(WorkArea& area) {
    if (area.exclusive || !area.fileLocked) return;
    RangeLock(area.fd, F_UNLCK, kLockBase, 0);
    area.fileLocked = false;
    area.lockedRecords.clear();
}

void detail::RetakeLocks(WorkArea& area) {
    if (area.exclusive) return;
    if (area.fileLocked) area.fileLocked = RangeLock(area.fd, F_WRLCK, kLockBase, 0);
    std::erase_if(area.lockedRecords, [&area](std::int64_t n) {
        return !RangeLock(area.fd, F_WRLCK, kLockBase + static_cast<off_t>(n), 1);
    });
}

}  // namespace kf::dbf
