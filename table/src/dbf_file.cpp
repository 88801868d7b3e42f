// The bytes of a table file and the low-level record input and output.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "dbf_engine.h"
#include "kf/dates.h"
#include "kf/file_replacement.h"
#include "table_internal.h"

namespace kf::dbf {

using detail::PutU16;
using detail::PutU32;
using detail::U16;
using detail::U32;

namespace detail {

ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t got = ::pread(fd, p + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

ssize_t WriteAt(int fd, const void* buffer, std::size_t count, std::int64_t offset) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t put = ::pwrite(fd, p + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            if (done > 0 && errno == ENOSPC) break;
            return -1;
        }
        if (put == 0) break;
        done += static_cast<std::size_t>(put);
    }
    return static_cast<ssize_t>(done);
}

std::string BaseName(const std::string& fileName) {
    auto slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

// Today's date in prolog bytes 1..3 (dBASE III) or 3..5 (dBASE II) and the record count.
void StampProlog(WorkArea& area) {
    Date today = DateLib::Today();
    int year = static_cast<int>(today.year());
    auto month = static_cast<std::uint8_t>(static_cast<unsigned>(today.month()));
    auto day = static_cast<std::uint8_t>(static_cast<unsigned>(today.day()));
    auto& p = area.prolog;
    if (area.dbase2) {
        PutU16(&p[1], static_cast<std::uint32_t>(std::min<std::int64_t>(area.recCount, 0xFFFF)));
        p[3] = month;
        p[4] = day;
        p[5] = static_cast<std::uint8_t>(((year % 100) + 100) % 100);
    } else {
        p[1] = static_cast<std::uint8_t>(std::clamp(year - 1900, 0, 255));
        p[2] = month;
        p[3] = day;
        PutU32(&p[4], static_cast<std::uint32_t>(area.recCount));
    }
}

int FileErrorCode(int err, const std::string& fileName) {
    if (err == ENOENT) {
        // A missing folder is "path not found", a missing file "file not found".
        auto slash = fileName.find_last_of('/');
        if (slash != std::string::npos) {
            std::string folder = slash == 0 ? "/" : fileName.substr(0, slash);
            struct stat st {};
            if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
        }
    }
    return OsErrorCode(err);
}

bool IsValidType(char type) {
    return type == 'C' || type == 'D' || type == 'F' || type == 'L' || type == 'M' || type == 'N';
}

void Scramble(ScramblerProc proc, WorkArea& area, std::uint8_t* buffer) {
    if (proc && area.recordLength > 1)
        proc(buffer + 1, static_cast<std::size_t>(area.recordLength - 1));
}

}  // namespace detail

namespace {

using detail::BaseName;
using detail::ReadAt;
using detail::WriteAt;

std::int64_t RecordPos(const WorkArea& area, std::int64_t n) {
    return static_cast<std::int64_t>(area.headerLength) + (n - 1) * area.recordLength;
}

std::string NotDbase(const std::string& name, const std::string& reason) {
    return name + " is not a dBASE database." + " (" + reason + ") [USE/OpenDBF]";
}

// Sizes the image slots and the buffers after the fields are known.
void LayOut(WorkArea& area) {
    int at = 1;
    for (auto& f : area.fields) {
        switch (f.type) {
            case 'C':
                f.slotSize = 1 + f.length;
                break;
            case 'D':
                f.slotSize = 1 + 10;
                break;
            case 'N':
                f.slotSize = f.decimals == 0 ? 4 : 6;
                break;
            case 'F':
                f.slotSize = 6;
                break;
            case 'L':
                f.slotSize = 1;
                break;
            default:
                f.slotSize = 4;
                break;  // M
        }
        f.slot = at;
        at += f.slotSize;
    }
    area.image.assign(static_cast<std::size_t>(at), 0);
    area.image2.assign(static_cast<std::size_t>(at), 0);
    area.record.assign(static_cast<std::size_t>(area.recordLength), ' ');
    area.record2.assign(static_cast<std::size_t>(area.recordLength), ' ');
}

// Reads the dBASE II header (count in 2 bytes at 1, 16-byte descriptors from 8, 521 bytes).
// Adds the field a descriptor names (name in its first 11 bytes, type letter at 11; where
// length and decimals sit differs between the two layouts).
bool AddField(WorkArea& area, const std::uint8_t* d, std::uint8_t length, std::uint8_t decimals,
              int& offset) {
    FieldInfo f;
    std::size_t len = 0;
    while (len < 11 && d[len] != 0) ++len;
    f.name.assign(reinterpret_cast<const char*>(d), len);
    f.type = static_cast<char>(d[11]);
    f.length = length;
    f.decimals = decimals;
    if (!detail::IsValidType(f.type))
        return Fail(kErrFieldType, "Field: " + f.name + " [" + std::string(1, f.type) + "] in " +
                                       area.fileName + " is not a valid field type");
    f.offset = offset;
    offset += f.length;
    area.fields.push_back(std::move(f));
    return true;
}

bool ReadDbase2Header(WorkArea& area, std::int64_t fileSize) {
    const std::string& name = area.fileName;
    if (fileSize <= 520)
        return Fail(kErrNotDbf, name + " is not a dBASE database." + "(" +
                                    "Header is less than 521 bytes" + ") [Use/OpenDBF]");
    std::uint8_t header[521];
    ssize_t got = ReadAt(area.fd, header, sizeof header, 0);
    if (got != static_cast<ssize_t>(sizeof header))
        return Fail(got < 0 ? OsErrorCode(errno) : kErrRead,
                    "Error reading " + name + " [Use/OpenDbf]");
    int count = -1;
    for (int i = 0; i <= 32; ++i) {
        if (header[8 + 16 * i] == 0x0D) {
            count = i;
            break;
        }
    }
    if (count <= 0)
        return Fail(kErrNotDbf, BaseName(name) + " is not a dBASE database." + "(" +
                                    "Number of fields is out of range" + ") [Use/OpenDbf]");
    area.dbase2 = true;
    area.headerLength = 521;
    area.recordLength = U16(&header[6]);
    area.recCount = U16(&header[1]);
    int offset = 1;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* d = &header[8 + 16 * i];
        if (!AddField(area, d, d[12], d[15], offset)) return false;
    }
    return true;
}

bool ReadDbase3Header(WorkArea& area) {
    const std::string& name = area.fileName;
    const auto& p = area.prolog;
    int headerLength = U16(&p[8]);
    int fieldCount = headerLength > 32 ? (headerLength - 32) / 32 : 0;
    if (fieldCount % 256 == 0)
        return Fail(kErrNotDbf, BaseName(name) + " is not a dBASE database." + " (" +
                                    "Number of fields is out of range" + ") [Use/OpenDbf]");
    area.hasMemo = (p[0] & 0x80) != 0;
    std::vector<std::uint8_t> descriptors(static_cast<std::size_t>(headerLength - 32));
    ssize_t got = ReadAt(area.fd, descriptors.data(), descriptors.size(), 32);
    if (got != static_cast<ssize_t>(descriptors.size()))
        return Fail(got < 0 ? OsErrorCode(errno) : kErrRead,
                    "Error reading " + name + " [Use/OpenDbf]");
    int offset = 1;
    for (int i = 0; i < fieldCount; ++i) {
        const std::uint8_t* d = &descriptors[static_cast<std::size_t>(32 * i)];
        if (d[0] == 0x0D) break;  // a terminator before the header's end: padding follows
        if (!AddField(area, d, d[16], d[17], offset)) return false;
    }
    if (area.fields.empty())
        return Fail(kErrNotDbf, BaseName(name) + " is not a dBASE database." + " (" +
                                    "Number of fields is out of range" + ") [Use/OpenDbf]");
    area.headerLength = headerLength;
    area.recordLength = U16(&p[10]);
    area.recCount = U32(&p[4]);
    if (headerLength < 32 + 32 * static_cast<int>(area.fields.size()) + 1)
        return Fail(kErrNotDbf, NotDbase(name, "Header is shorter than its field descriptors"));
    return true;
}

// Writes a new file beside the named one and renames it over it; 0, or the engine's code of
// the failure. The new file is gone again before the failure is reported. A new table is its
// owner's alone: the scrambling does not protect the passwords. A file replaced keeps the
// permissions its owner gave it.
int WriteReplacement(const std::string& fileName, const std::vector<std::uint8_t>& bytes) {
    FileReplacement file(fileName, S_IRUSR | S_IWUSR);
    if (file.Error() != 0) return detail::FileErrorCode(file.Error(), fileName);
    const ssize_t put = WriteAt(file.Fd(), bytes.data(), bytes.size(), 0);
    if (put < 0) return OsErrorCode(errno);
    if (put != static_cast<ssize_t>(bytes.size())) return kErrShortWrite;
    const int err = file.Commit();
    return err == 0 ? 0 : OsErrorCode(err);
}

}  // namespace

// ---- Create ------------------------------------------------------------------------------------

namespace {

const char* const kDefinitionError = "Invalid dBASE field definition [CreateDBF]";

// The field as a new table stores it: the name without its blanks, cut to 10 characters and
// in upper case, the type in upper case, the fixed lengths of D, L and M. False, reported,
// for a field no table can hold; `memo` is set for a memo field.
bool StoredField(const FieldDescriptor& in, const std::string& fileName, FieldDescriptor& f,
                 bool& memo) {
    // Name: trailing blanks off, at most 10 characters, leading blanks off, upper case.
    std::string name = in.name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.size() > 10) name.resize(10);
    name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size()
                                                                   : name.find_first_not_of(' '));
    if (name.empty()) return Fail(kErrParameter, "Empty field name [CreateDbf(" + fileName + ")]");
    f.name = detail::UpperCase(name);
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(in.type)));
    f.length = in.length;
    f.decimals = in.decimals;
    switch (f.type) {
        case 'D':
            f.length = 8;
            break;
        case 'L':
            f.length = 1;
            break;
        case 'M':
            f.length = 10;
            memo = true;
            break;
        case 'C':
        case 'F':
        case 'N':
            if (f.length <= 0 || f.length > 255) return Fail(kErrFieldType, kDefinitionError);
            break;
        default:
            return Fail(kErrFieldType, kDefinitionError);
    }
    if (f.type != 'N' && f.type != 'F') f.decimals = 0;
    if (f.decimals < 0 || f.decimals > 255) return Fail(kErrFieldType, kDefinitionError);
    return true;
}

// The fields of a new table; false, reported, when one is invalid or the list does not fit
// the header (and could not be read again: 1..255 fields, records of at most 65535 bytes).
bool StoredFields(const std::vector<FieldDescriptor>& descriptors, const std::string& fileName,
                  std::vector<FieldDescriptor>& fields, bool& memo) {
    long recordLength = 1;
    for (const FieldDescriptor& in : descriptors) {
        FieldDescriptor f;
        if (!StoredField(in, fileName, f, memo)) return false;
        recordLength += f.length;
        fields.push_back(std::move(f));
    }
    if (fields.empty() || fields.size() > 255 || recordLength > 0xFFFF)
        return Fail(kErrFieldType, kDefinitionError);
    return true;
}

// Prolog, field descriptors, terminator and end-of-file marker of a table without records,
// dated today.
std::vector<std::uint8_t> EmptyTableBytes(const std::vector<FieldDescriptor>& fields, bool memo) {
    const int n = static_cast<int>(fields.size());
    const int headerLength = 32 * n + 33;
    int recordLength = 1;
    for (const FieldDescriptor& f : fields) recordLength += f.length;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(headerLength) + 1, 0);
    bytes[static_cast<std::size_t>(32 + 32 * n)] = 0x0D;
    PutU16(&bytes[8], static_cast<std::uint32_t>(headerLength));
    PutU16(&bytes[10], static_cast<std::uint32_t>(recordLength));
    for (int i = 0; i < n; ++i) {
        std::uint8_t* d = &bytes[static_cast<std::size_t>(32 + 32 * i)];
        std::memcpy(d, fields[i].name.data(), fields[i].name.size());
        d[11] = static_cast<std::uint8_t>(fields[i].type);
        d[16] = static_cast<std::uint8_t>(fields[i].length);
        d[17] = static_cast<std::uint8_t>(fields[i].decimals);
    }
    bytes[0] = memo ? Config().memoVersion : 3;
    // Close table of a fresh file (count 0, write state 3): the date is stamped and the
    // end-of-file marker follows the header.
    WorkArea stamp;
    std::copy_n(bytes.begin(), 32, stamp.prolog.begin());
    stamp.recCount = 0;
    detail::StampProlog(stamp);
    std::copy_n(stamp.prolog.begin(), 32, bytes.begin());
    bytes[static_cast<std::size_t>(headerLength)] = 0x1A;
    return bytes;
}

// Holds an existing table file against other openers while it is replaced. A table open in a
// work area of this process, or held by another opener, is not replaced: Error() is then the
// engine's code, else 0.
class ReplacementLock {
  public:
    explicit ReplacementLock(const std::string& fileName) {
        const auto file = FileIdOf(fileName);
        if (!file) return;
        if (detail::AreaOfTable(*file)) {
            error_ = kErrSharingViolation;
            return;
        }
        fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) error_ = OsErrorCode(errno);
    }
    ~ReplacementLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReplacementLock(const ReplacementLock&) = delete;
    ReplacementLock& operator=(const ReplacementLock&) = delete;

    int Error() const { return error_; }

  private:
    int fd_ = -1;
    int error_ = 0;
};

// The bytes of a new table of these fields, in `bytes`; false, reported, when a field is
// invalid.
bool NewTableBytes(const std::vector<FieldDescriptor>& descriptors, const std::string& name,
                   std::vector<std::uint8_t>& bytes) {
    ClearError();
    std::vector<FieldDescriptor> fields;
    bool memo = false;
    if (!StoredFields(descriptors, name, fields, memo)) return false;
    bytes = EmptyTableBytes(fields, memo);
    return true;
}

}  // namespace

bool CreateTableIn(int fd, const std::string& name,
                   const std::vector<FieldDescriptor>& descriptors) {
    std::vector<std::uint8_t> bytes;
    if (!NewTableBytes(descriptors, name, bytes)) return false;
    const std::string failText = "Error writing " + name + ". [CreateDbf]";
    if (::ftruncate(fd, 0) != 0) return Fail(OsErrorCode(errno), failText);
    const ssize_t put = WriteAt(fd, bytes.data(), bytes.size(), 0);
    if (put != static_cast<ssize_t>(bytes.size()))
        return Fail(put < 0 ? OsErrorCode(errno) : kErrShortWrite, failText);
    return true;
}

bool CreateTable(const std::string& fileName, const std::vector<FieldDescriptor>& descriptors) {
    std::vector<std::uint8_t> bytes;
    if (!NewTableBytes(descriptors, fileName, bytes)) return false;
    int code = 0;
    {
        ReplacementLock lock(fileName);
        // Written beside the target and renamed over it: a failure leaves the old file
        // untouched.
        code = lock.Error() != 0 ? lock.Error() : WriteReplacement(fileName, bytes);
    }
    return code == 0 || Fail(code, "Error writing " + fileName + ". [CreateDbf]");
}

// ---- Open --------------------------------------------------------------------------------------

namespace {

// Opens the table file and takes the lock of its mode: exclusive denies every other opener,
// shared openers only keep exclusive ones out. The name must still lead to the file once it is
// locked: a table that its holder replaced meanwhile (a pack) is opened again, so that no lock
// is ever had on a file the name has left. The descriptor, or -1 with the engine's code.
int OpenLocked(const std::string& name, bool exclusive, struct stat& st, int& code) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            code = detail::FileErrorCode(errno, name);
            return -1;
        }
        code = 0;
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
            code = OsErrorCode(errno);
        else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            code = kErrAccessDenied;
        else if (FileIdOf(name) == FileIdOf(fd))
            return fd;
        ::close(fd);
        if (code != 0) return -1;
    }
    code = kErrSharingViolation;
    return -1;
}

}  // namespace

namespace {

// Reads and checks the header of the table open on fd, which the area now holds.
bool TakeTable(WorkArea& area, int fd, const struct stat& st, bool autoFixRecCount) {
    const std::string& name = area.fileName;
    area.fd = fd;
    area.file = FileIdOf(fd).value_or(FileId{});
    auto failClosed = [&area] {
        ::close(area.fd);
        area.fd = -1;
        area.fields.clear();
        return false;
    };

    ssize_t got = detail::ReadAt(fd, area.prolog.data(), 32, 0);
    if (got < 0) {
        Fail(OsErrorCode(errno), "Error reading " + name + " [Use/OpenDbf]");
        return failClosed();
    }
    if (got < 32) {
        Fail(kErrNotDbf, NotDbase(name, "Prolog is less than 32 bytes"));
        return failClosed();
    }
    const std::uint8_t version = area.prolog[0];
    int low = version & 7;
    int signedLow = low >= 4 ? low - 8 : low;
    bool accepted =
        signedLow > 1 || version == Config().extraVersion1 || version == Config().extraVersion2;
    if (!accepted) {
        Fail(kErrNotDbf, name + " is not a dBASE database." + "(" + "Invalid version byte" +
                             ")+ [USE/OpenDBF]");
        return failClosed();
    }
    bool ok = low == 2 ? ReadDbase2Header(area, st.st_size) : ReadDbase3Header(area);
    if (!ok) return failClosed();

    int fieldBytes = 1;
    for (const auto& f : area.fields) fieldBytes += f.length;
    if (area.recordLength == 0) {
        Fail(kErrNotDbf, NotDbase(name, "Record length is zero"));
        return failClosed();
    }
    if (area.recordLength < fieldBytes) {
        Fail(kErrNotDbf, NotDbase(name, "Record length is less than its fields"));
        return failClosed();
    }
    bool repaired = false;
    if (autoFixRecCount) {
        std::int64_t body = static_cast<std::int64_t>(st.st_size) - area.headerLength;
        const std::int64_t counted =
            body > 0 ? std::min<std::int64_t>(body / area.recordLength, 0xFFFFFFFFll) : 0;
        // A repaired count reaches the header at its next flush, with the end-of-file mark.
        repaired = counted != area.recCount;
        area.recCount = counted;
    }
    LayOut(area);
    if (area.recCount == 0) {
        area.recNo = 0;
        area.bof = area.eof = true;
    } else {
        area.recNo = 1;
        area.bof = area.eof = false;
    }
    area.writeState = repaired ? 3 : 1;
    return true;
}

}  // namespace

bool OpenTable(WorkArea& area, bool exclusive, bool autoFixRecCount) {
    struct stat st {};
    int code = 0;
    const int fd = OpenLocked(area.fileName, exclusive, st, code);
    if (fd < 0) return Fail(code, "Failure to open " + area.fileName + " [USE/OpenDbf]");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    area.exclusive = exclusive;
    return TakeTable(area, fd, st, autoFixRecCount);
}

bool OpenTableIn(WorkArea& area, int fd, bool autoFixRecCount) {
    const std::string openError = "Failure to open " + area.fileName + " [USE/OpenDbf]";
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return Fail(OsErrorCode(errno), openError);
    struct stat st {};
    const int code = ::fstat(own, &st) != 0 ? OsErrorCode(errno)
                     : !S_ISREG(st.st_mode) ? kErrAccessDenied
                                            : 0;
    if (code != 0) {
        ::close(own);
        return Fail(code, openError);
    }
    // Nobody else holds the descriptor's file: it is this process's alone.
    area.exclusive = true;
    area.inMemory = true;
    return TakeTable(area, own, st, autoFixRecCount);
}

// ---- Records -----------------------------------------------------------------------------------

namespace {

// Records per cache run.
std::int64_t CacheRun(const WorkArea& area) {
    return std::max(1, 16384 / area.recordLength);
}

// Memory the cache may hold on huge tables.
constexpr std::size_t kCacheLimit = std::size_t{64} << 20;

std::size_t RunNumber(const WorkArea& area, std::int64_t n) {
    return static_cast<std::size_t>((n - 1) / CacheRun(area));
}

std::size_t OffsetInRun(const WorkArea& area, std::int64_t n) {
    return static_cast<std::size_t>((n - 1) % CacheRun(area) * area.recordLength);
}

bool InCache(const WorkArea& area, std::int64_t n) {
    std::size_t run = RunNumber(area, n);
    return run < area.cacheRuns.size() && OffsetInRun(area, n) < area.cacheRuns[run].size();
}

// Past the limit, runs are given back in turn rather than all at once: a walk in index order
// over a table larger than the cache still finds most of its records there.
void MakeRoom(WorkArea& area, std::size_t bytes) {
    auto& runs = area.cacheRuns;
    while (area.cacheBytes > 0 && area.cacheBytes + bytes > kCacheLimit) {
        area.cacheHand = (area.cacheHand + 1) % runs.size();
        area.cacheBytes -= runs[area.cacheHand].size();
        std::vector<std::uint8_t>().swap(runs[area.cacheHand]);
    }
}

// Reads the run of records holding n. Returns false with errno set when the read fails; fewer
// records than asked is not a failure.
bool FillCache(WorkArea& area, std::int64_t n) {
    std::int64_t run = CacheRun(area);
    MakeRoom(area, static_cast<std::size_t>(run * area.recordLength));
    std::int64_t first = (n - 1) / run * run + 1;
    std::int64_t count = std::min(run, area.recCount - first + 1);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count * area.recordLength));
    ssize_t got = detail::ReadAt(area.fd, bytes.data(), bytes.size(), RecordPos(area, first));
    if (got < 0) return false;
    bytes.resize(static_cast<std::size_t>(got / area.recordLength * area.recordLength));
    // Only runs the file holds get a place: a prolog may claim billions of records.
    if (bytes.empty()) return true;
    std::size_t number = RunNumber(area, n);
    if (area.cacheRuns.size() <= number) area.cacheRuns.resize(number + 1);
    area.cacheBytes -= area.cacheRuns[number].size();
    area.cacheBytes += bytes.size();
    area.cacheRuns[number] = std::move(bytes);
    return true;
}

std::uint8_t* CacheSlot(WorkArea& area, std::int64_t n) {
    return &area.cacheRuns[RunNumber(area, n)][OffsetInRun(area, n)];
}

}  // namespace

void detail::DropCache(WorkArea& area) {
    area.cacheRuns.clear();
    area.cacheBytes = 0;
}

std::int64_t StoredRecords(const WorkArea& area) {
    struct stat st {};
    if (area.recordLength <= 0 || ::fstat(area.fd, &st) != 0) return 0;
    std::int64_t body = static_cast<std::int64_t>(st.st_size) - area.headerLength;
    return body > 0 ? body / area.recordLength : 0;
}

bool ReadRecordInto(WorkArea& area, std::int64_t n, std::uint8_t* buffer) {
    if (n < 1 || n > area.recCount)
        return Fail(kErrRecordRange, "Invalid record number = " + std::to_string(n) + " (" +
                                         area.fileName + ")  [GetDbfRecord]");
    auto failText = [&area] { return "File:  " + area.fileName + "  [GetDbfRecord]"; };
    const auto length = static_cast<std::size_t>(area.recordLength);
    if (area.exclusive) {
        if (!InCache(area, n) && !FillCache(area, n)) return Fail(OsErrorCode(errno), failText());
        if (!InCache(area, n)) return Fail(kErrShortRead, failText());
        std::memcpy(buffer, CacheSlot(area, n), length);
    } else {
        ssize_t got = detail::ReadAt(area.fd, buffer, length, RecordPos(area, n));
        if (got != area.recordLength)
            return Fail(got < 0 ? OsErrorCode(errno) : kErrShortRead, failText());
    }
    detail::Scramble(area.decrypt, area, buffer);
    return true;
}

bool ReadRecord(WorkArea& area, std::int64_t n) {
    if (n >= 1 && n <= area.recCount) area.bof = area.eof = false;
    if (!ReadRecordInto(area, n, area.record.data())) return false;
    area.recNo = n;
    return true;
}

namespace detail {

bool PutRecord(WorkArea& area, std::int64_t n, std::uint8_t* buffer, std::string_view before,
               std::string_view after) {
    const auto length = static_cast<std::size_t>(area.recordLength);
    // With both hooks installed the buffer is scrambled in a copy: unscrambling it again
    // afterwards would give back the same plain bytes.
    const bool copy = area.encrypt && area.decrypt;
    const std::uint8_t* out = buffer;
    if (copy) {
        area.scratch.assign(buffer, buffer + length);
        Scramble(area.encrypt, area, area.scratch.data());
        out = area.scratch.data();
    } else {
        Scramble(area.encrypt, area, buffer);
    }
    ssize_t put = WriteAt(area.fd, out, length, RecordPos(area, n));
    int err = errno;
    if (put == area.recordLength && InCache(area, n))
        std::memcpy(CacheSlot(area, n), out, length);
    else if (put != area.recordLength)
        DropCache(area);
    if (!copy) Scramble(area.decrypt, area, buffer);
    if (put != area.recordLength)
        return Fail(put < 0 ? OsErrorCode(err) : kErrShortWrite,
                    std::string(before) + area.fileName + std::string(after));
    return true;
}

}  // namespace detail

bool WriteRecord(WorkArea& area, std::int64_t n) {
    auto failText = [&area] {
        return "File:  " + area.fileName + " [Replace/Append/PutDbfRecord]";
    };
    if (area.fd < 0) return Fail(kErrFileNotOpen, failText());
    if (n < 1) return Fail(kErrRecordRange, failText());
    bool append = n > area.recCount;
    if (append) {
        if (area.recCount >= 0xFFFFFFFFll) return Fail(kErrRecordRange, failText());
        n = area.recCount + 1;
    }
    if (!detail::PutRecord(area, n, area.record.data(),
                           "File:  ", " [Replace/Append/PutDbfRecord]"))
        return false;
    if (append) {
        area.recCount = n;
        area.recNo = n;
        area.writeState = 3;
        if (Config().writeThrough) return FlushHeader(area);
    } else {
        if (area.writeState < 2) area.writeState = 2;
        if (Config().writeThrough && ::fdatasync(area.fd) != 0)
            return Fail(OsErrorCode(errno), "Unable to flush file [FlushFile]");
    }
    return true;
}

bool AppendRecord(WorkArea& area) {
    return WriteRecord(area, area.recCount + 1);
}

bool WriteDeletionFlag(WorkArea& area, std::int64_t n) {
    auto failText = [&area] { return "File:  " + area.fileName + " [DeleteRec/RecallRec]"; };
    if (area.fd < 0) return Fail(kErrFileNotOpen, failText());
    if (n < 1 || n > area.recCount) return Fail(kErrRecordRange, failText());
    ssize_t put = detail::WriteAt(area.fd, area.record.data(), 1, RecordPos(area, n));
    if (put != 1) {
        detail::DropCache(area);
        return Fail(put < 0 ? OsErrorCode(errno) : kErrShortWrite, failText());
    }
    if (InCache(area, n)) CacheSlot(area, n)[0] = area.record[0];
    if (area.writeState < 2) area.writeState = 2;
    if (Config().writeThrough && ::fdatasync(area.fd) != 0)
        return Fail(OsErrorCode(errno), "Unable to flush file [FlushFile]");
    return true;
}

bool FlushHeader(WorkArea& area) {
    if (area.fd < 0) return true;
    if (area.writeState != 2 && area.writeState != 3) return true;
    const std::string failText = "File:  " + area.fileName + " [FlushFile]";
    detail::StampProlog(area);
    std::size_t prologBytes = area.dbase2 ? 6 : 8;
    ssize_t put = detail::WriteAt(area.fd, area.prolog.data(), prologBytes, 0);
    if (put != static_cast<ssize_t>(prologBytes))
        return Fail(put < 0 ? OsErrorCode(errno) : kErrShortWrite, failText);
    if (area.writeState == 3) {
        const std::uint8_t eof = 0x1A;
        put = detail::WriteAt(area.fd, &eof, 1, RecordPos(area, area.recCount + 1));
        if (put != 1) return Fail(put < 0 ? OsErrorCode(errno) : kErrShortWrite, failText);
    }
    area.writeState = 1;
    if (::fdatasync(area.fd) != 0)
        return Fail(OsErrorCode(errno), "Unable to flush file [FlushFile]");
    return true;
}

bool CloseTable(WorkArea& area) {
    if (area.fd < 0) return true;
    bool ok = FlushHeader(area);
    area.indexes.clear();
    area.controlling = nullptr;
    int rc = ::close(area.fd);
    int err = errno;
    area.fd = -1;
    area.writeState = 0;
    area.lockedRecords.clear();
    area.fileLocked = false;
    area.record.clear();
    area.record2.clear();
    detail::DropCache(area);
    area.cacheRuns.shrink_to_fit();
    area.scratch.clear();
    area.image.clear();
    area.image2.clear();
    area.encrypt = area.decrypt = nullptr;
    if (rc != 0 && ok)
        return Fail(OsErrorCode(err),
                    "File:  " + area.fileName + " [CloseDbf(" + area.fileName + ")]");
    return ok;
}

}  // namespace kf::dbf
