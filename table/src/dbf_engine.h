#pragma once

// The dBASE table engine, private to the table library: the process-wide work-area table, the
// engine's settings, the file format, the storage seam and the engine commands (GO, SKIP,
// REPLACE, APPEND, DELETE, RECALL, PACK) that the table component of kf/dbf.h drives. What the
// program meets of it is its error convention, kf/dbf_errors.h.
//
// Everything here runs on one thread (the program's user-interface thread).
//
// ---------------------------------------------------------------------------------------------
// THE INDEX SEAM (the NDX index is wired in by the index library, table/index/, kf_ndx)
//
//  * Navigation never steps through record numbers directly: GoTop, GoBottom and Skip ask
//    `RecordOrder& OrderOf(WorkArea&)` for the first, last, next or prior record. With no
//    controlling index that is the physical order (record numbers). An open index implements
//    `OpenIndex` (a RecordOrder) and becomes the controlling order by setting
//    `WorkArea::controlling` to it (IndexOn: "makes it the controlling order").
//    Next/Prior are asked while the area is positioned on a valid record: `area.recNo` is its
//    number and `area.record` holds its plain (unscrambled) bytes, so an index can compute the
//    current key from them. They return the record number to read next, 0 for "none".
//  * `WorkArea::indexes` holds the open indexes of the table (at most kMaxIndexes = 16). The
//    engine brings all of them up to date:
//      - AppendCmd: after the new record is written, `KeyAdd(area, recNo)` (area.record
//        holds the new record, plain).
//      - ReplaceCmd: when at least one index is open, the record as stored is first read back
//        into `area.record2` (plain); after the new record is written, `KeyUpdate(area, recNo,
//        area.record2.data())` for every index (each compares old and new key itself).
//      - PackCmd: after the records have been moved, `Rebuild(area)` for every index.
//    Indexes are destroyed (closed) when the table is closed (CloseTable clears the vector).
//    Building an index reads every record, plain, with ReadRecordInto(area, n, buffer) in
//    record-number order (it neither moves the position nor touches area.record); the table
//    file is only ever written through the engine, which keeps its read cache in step.
//    A failing hook reports its own engine error and returns false; the command then returns
//    false.
//  * IndexOn is MakeIndex below (index layer: make_index.cpp, ndx_order.cpp). Not built:
//    IndexOnCB, SetIndexTo, SetIndexToCB, SetIndexToLFN and an index list the component opens
//    with the table; the program uses none of them.
// ---------------------------------------------------------------------------------------------

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kf/dbf.h"
#include "kf/file_id.h"

namespace kf::dbf {

// ---- Error convention (the engine's side of kf/dbf_errors.h) ---------------------------------

// Every engine operation starts with this.
void ClearError();

// Records a failure (code and text) and, with error trapping on, calls the error handler.
// Always returns false so that callers can write `return Fail(...)`.
bool Fail(int code, std::string text);

// The operating system's error (errno) as the DOS/Windows code the description table knows.
int OsErrorCode(int err);

// ---- Settings --------------------------------------------------------------------------------
// The century setting is the date library's (kf::DateLib::Century()); the date format is the
// American one (month/day/year with "/").
struct Settings {
    bool hideDeleted = false;         // set from the component before each operation
    bool confirmPack = false;         // "PACK <file>" question before packing
    bool unique = false;              // every index keeps one entry per key
    bool writeThrough = false;        // flush after every append/rewrite
    std::uint8_t memoVersion = 0x83;  // version byte of a created table with a memo field
    int extraVersion1 = -1;  // two version bytes the caller may accept besides dBASE II/III
    int extraVersion2 = -1;
};
Settings& Config();

// ---- Tables ------------------------------------------------------------------------------------

constexpr int kMaxWorkAreas = 33;
constexpr int kMaxIndexes = 16;
constexpr int kMaxAliasLength = 64;

// A field of an open table.
struct FieldInfo {
    std::string name;  // as stored in the descriptor (upper case for tables we create)
    char type = 'C';   // C D F L M N
    int length = 0;    // bytes in the record
    int decimals = 0;
    int offset = 0;  // in the raw record (the deletion flag is byte 0)
    int slot = 0;    // offset of the field's slot in the record image
    int slotSize = 0;
};

// How navigation walks the table (see THE INDEX SEAM above). Record numbers, 0 = none.
class RecordOrder {
  public:
    virtual ~RecordOrder() = default;
    virtual std::int64_t First(WorkArea& area) = 0;
    virtual std::int64_t Last(WorkArea& area) = 0;
    // Relative to the current record (area.recNo, plain bytes in area.record).
    virtual std::int64_t Next(WorkArea& area) = 0;
    virtual std::int64_t Prior(WorkArea& area) = 0;
};

// An open index of a table (implemented by the index layer).
class OpenIndex : public RecordOrder {
  public:
    // The new record (plain bytes in area.record) was written as record recNo.
    virtual bool KeyAdd(WorkArea& area, std::int64_t recNo) = 0;
    // Record recNo was rewritten; oldRecord holds the plain bytes it had before.
    virtual bool KeyUpdate(WorkArea& area, std::int64_t recNo, const std::uint8_t* oldRecord) = 0;
    // The records were moved by Pack: build the index afresh.
    virtual bool Rebuild(WorkArea& area) = 0;
};

// The state of one open table (its "work area").
struct WorkArea {
    int number = 0;        // 1..33
    std::string fileName;  // as given (with the ".dbf" extension added when it had none)
    std::string alias;     // upper case, at most 64 characters
    int fd = -1;
    FileId file;  // the open file
    std::array<std::uint8_t, 32> prolog{};
    bool dbase2 = false;   // dBASE II layout (read, and written back in place)
    bool hasMemo = false;  // bit 7 of the version byte
    std::vector<FieldInfo> fields;
    int headerLength = 0;
    int recordLength = 0;
    std::int64_t recCount = 0;
    std::int64_t recNo = 0;  // 0 for an empty table, recCount + 1 at end of file
    bool bof = true, eof = true;
    std::vector<std::uint8_t> record;   // raw record buffer (plain after a read)
    std::vector<std::uint8_t> record2;  // second raw buffer (the stored record for Replace)
    std::vector<std::uint8_t> image;    // record image (typed fields)
    std::vector<std::uint8_t> image2;   // second buffer of the same size
    int writeState = 0;                 // 0 closed, 1 unchanged, 2 rewritten, 3 appended
    bool exclusive = false;
    bool inMemory = false;  // held in a descriptor (UseDescriptor), not under its name
    ScramblerProc encrypt = nullptr;
    ScramblerProc decrypt = nullptr;
    // Read cache of stored (scrambled) records, kept only while the table is open exclusively
    // (nobody else writes it): runs of records of about 16 KB, each read with one call and
    // kept in step with every write of this area, so index order reads the disk once too.
    std::vector<std::vector<std::uint8_t>> cacheRuns;
    std::size_t cacheBytes = 0;
    std::size_t cacheHand = 0;             // the run given back next when the cache is full
    std::vector<std::uint8_t> scratch;     // the scrambled copy of a record being written
    std::set<std::int64_t> lockedRecords;  // shared mode: records this process locked
    bool fileLocked = false;               // shared mode: table locked for appending
    // Index seam.
    std::vector<std::unique_ptr<OpenIndex>> indexes;
    OpenIndex* controlling = nullptr;  // nullptr: physical order

    // Index of the field (0-based) by name, cut to 10 characters and without regard to case;
    // -1 when there is none.
    int FindField(std::string_view name) const;
};

// ---- Work-area table ---------------------------------------------------------------------------

// Area n (1..33) or nullptr when it is free or out of range.
WorkArea* Area(int n);
// The current slot; every engine command works on it.
int Selected();
void Select(int n);
WorkArea* Current();

// USE: "<file>[ EXCLUSIVE][ ALIAS <alias>]" (keywords without regard to case). Opens the table
// in the lowest free work area, makes it current and positions on the first record (or at end
// of file with a blank image when empty). Returns the area number, 0 on failure.
// autoFixRecCount: derive the record count from the file size (a prolog count never brought up to
// date is repaired).
int Use(const std::string& command, bool autoFixRecCount);
// The storage seam: a table may live in an open descriptor instead of under a name, such as
// an anonymous in-memory file (memfd_create) that holds it while the program runs. The area
// keeps a duplicate of the descriptor; the name only names the table in messages. Such a
// table is this process's alone (exclusive), packs in place and builds its indexes into
// in-memory files of their own. Returns the area number, 0 on failure.
int UseDescriptor(int fd, const std::string& name, const std::string& alias, bool autoFixRecCount);
// Closes the table of area n (Close table) and frees the slot.
bool CloseArea(int n);
// Closes every open table with error trapping off.
void CloseAll();

// ---- File format -----------------------------------------------------------------------------

// Creates a new table (replacing any file of that name) with prolog, descriptors, terminator,
// no records, today's date and the end-of-file marker. The new file is written beside the old
// one and renamed over it, so a failed create leaves an existing file exactly as it was.
bool CreateTable(const std::string& fileName, const std::vector<FieldDescriptor>& fields);

// The storage seam's create (see UseDescriptor): writes a table without records into the
// descriptor, in place of whatever it held; the name is for the messages.
bool CreateTableIn(int fd, const std::string& name, const std::vector<FieldDescriptor>& fields);

// The whole records that the file holds after its header, whatever the prolog claims; 0 when
// the file cannot be asked.
std::int64_t StoredRecords(const WorkArea& area);
// Reads record n into area.record and unscrambles it; the current record becomes n.
bool ReadRecord(WorkArea& area, std::int64_t n);
// Reads record n into buffer (record length bytes) and unscrambles it; the position is kept.
bool ReadRecordInto(WorkArea& area, std::int64_t n, std::uint8_t* buffer);
// Writes area.record at record n (n > count appends at count + 1).
bool WriteRecord(WorkArea& area, std::int64_t n);
bool AppendRecord(WorkArea& area);
// Writes byte 0 of area.record alone at record n.
bool WriteDeletionFlag(WorkArea& area, std::int64_t n);
bool FlushHeader(WorkArea& area);
// Flush header, close the file, free the buffers and the indexes.
bool CloseTable(WorkArea& area);

// ---- Record image ----------------------------------------------------------------------------

// Blank image: not deleted, C all spaces at full length, D the empty date text, numbers 0,
// L false.
void BlankImage(WorkArea& area);
// area.record -> area.image.
void UnpackRecord(WorkArea& area);
// area.image -> area.record.
void PackRecord(WorkArea& area);

// Date text <-> stored YYYYMMDD (eight spaces for an empty date).
std::string DateTextToStorage(std::string_view text);
std::string StorageToDateText(std::string_view digits);
// The 6-byte real of N/F slots with decimals.
void DoubleToReal48(double value, std::uint8_t out[6]);
double Real48ToDouble(const std::uint8_t in[6]);

// ---- Engine commands on an open work area ------------------------------------------------

RecordOrder& OrderOf(WorkArea& area);
// Hidden: marked deleted while the hide-deleted setting is on.
bool IsHidden(const WorkArea& area);
// End of file: blank image, record number count + 1 (0 when empty), end-of-file flag set.
void SetEof(WorkArea& area);

bool GoCmd(WorkArea& area, std::int64_t n);
bool GoTopCmd(WorkArea& area);
bool GoBottomCmd(WorkArea& area);
bool SkipCmd(WorkArea& area, std::int64_t n);
bool ReplaceCmd(WorkArea& area);
bool AppendCmd(WorkArea& area);
bool DeleteCmd(WorkArea& area);
bool RecallCmd(WorkArea& area);
// PACK: the live records go to a new file beside the table, which is synced, locked as the
// table is and renamed over it; the work area goes on with the packed file. A stop at any
// moment leaves either the old table or the packed one.
bool PackCmd(WorkArea& area);

// For the tests that stop a pack midway: called once the packed file is complete (the table
// not replaced yet) and again right after it has replaced the table.
enum class PackStep { Written, Replaced };
using PackStepHook = std::function<void(PackStep)>;
void SetPackStepHook(PackStepHook hook);

// INDEX ON: builds the index file over every record and makes it the controlling order
// (order 1) of the table. The file name may end in the words " UNIQUE", " SOUNDEX",
// " DESCENDING" and " NOCACHE" and gets ".ndx" when it has no extension. A failure is
// reported with " [MakeIndex(<...>," + file name + ")]" and leaves the table in physical
// order; area may be null (no table open).
bool MakeIndex(WorkArea* area, const std::string& expression, const std::string& fileName);

// Shared mode record and file locks (byte-range locks on the table file); with the table
// opened exclusively they succeed at once.
bool LockRecord(WorkArea& area, std::int64_t n);
void UnlockRecord(WorkArea& area, std::int64_t n);
bool LockFile(WorkArea& area);
void UnlockFile(WorkArea& area);

}  // namespace kf::dbf
