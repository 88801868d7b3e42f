#pragma once

// The table component: TTzDbf and its layers TTzODbf (the table-access operations)
// and TTzDataSource (the link to data-aware widgets). The engine behind them, its work areas
// and its commands, is private to the table library; the component is its only face.
//
// Engine errors follow the engine's error convention (kf/dbf_errors.h): every operation clears
// the last error, a failure records a code and a text ending in " [<operation>]" and, with
// error trapping on (the default), calls the error handler, whose default shows "Program
// halted." and ends the process with the code. Operations return false after a failure (the
// program ignores the result; tests read it with error trapping off or with a handler).
//
// IndexOn builds an index file and makes it the controlling order; IndexOnCB, SetIndexTo,
// SetIndexToCB, SetIndexToLFN and an index list opened with the table are not built, as the
// program uses none of them.
//
// What the program does not use: the data set's operations (TTzODbf's bookmarks, GetMField,
// GetMemo, ClearFields, GetRecordCount, IsDeleted and the Do... operations but DoDelete, which
// DeleteCurrent calls) and its events OnDataChange, OnUpdateData and OnBeforeDelete; Skip,
// DeleteRec, Eof and Bof; the logical and numeric fields; the field information by number
// (FieldCount, Field, FieldAddress, FieldDec, FieldLen, FieldType) and TTzDbf::Fields; the
// message level; TTzDbf's Name and ParseDbfFields; a table opened shared, with its record and
// file locks. They stay because they are the component's behaviour as its own tests, the fuzz
// target and the benchmarks drive it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kf/dbf_errors.h"
#include "kf/exception.h"

namespace kf::dbf {

// The engine's state of one open table, private to the table library.
struct WorkArea;

// The record scrambler hooks: called on bytes 1..record length - 1 of the raw record.
using ScramblerProc = void (*)(std::uint8_t* buffer, std::size_t count);

// A field of a table's header: name, type letter, length in bytes and decimals. A field list
// of these creates a table.
struct FieldDescriptor {
    std::string name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

}  // namespace kf::dbf

namespace kf {

// The tests' window on the work area behind a component (tests/support/table_peer.h).
class TablePeer;

// Misuse of the component layer ("Cannot perform this operation on a closed dataset", ...).
class EOmbrelError : public Exception {
  public:
    using Exception::Exception;
};

// The platform's range error, raised for an invalid DbfFields line.
class ERangeError : public Exception {
  public:
    ERangeError() : Exception("Range check error") {}
};

// Widget notifications: grids and edit boxes implement this and register with the table.
class TDataLink {
  public:
    virtual ~TDataLink() = default;
    // The current record changed (moved, appended, rewritten, packed, recalled, deleted, or the
    // table opened or closed): show every field again.
    virtual void RecordMoved() {}
    // Field values of the current record image changed (SetCField, SetDField, ClearRecord).
    virtual void FieldsChanged() {}
};

// The link to data-aware widgets.
class TTzDataSource {
  public:
    TTzDataSource() = default;
    virtual ~TTzDataSource() = default;
    TTzDataSource(const TTzDataSource&) = delete;
    TTzDataSource& operator=(const TTzDataSource&) = delete;

    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);

    // Deletes the current record through the widgets' data set: EOmbrelError when the table is
    // closed or empty; otherwise OnBeforeDelete, the data set's delete (DoDelete), re-reading
    // the position, and "record moved" to the widgets.
    void DeleteCurrent();

    // Stop and restart the widgets' updates around a batch of operations (they nest);
    // ResumeLinks tells the widgets "record moved" so they show the current record again.
    void SuspendLinks();
    void ResumeLinks();

    std::function<void()> OnDataChange;    // after every notification the widgets get
    std::function<void()> OnUpdateData;    // before the data set posts the record (DoPost)
    std::function<void()> OnBeforeDelete;  // the data set's before-delete event

  protected:
    void NotifyRecordMoved();
    void NotifyFieldsChanged();

    // What DeleteCurrent needs of the data set.
    virtual bool DataSetActive() const = 0;
    virtual std::int64_t GetRecordCount() = 0;
    virtual bool DoDelete() = 0;
    virtual void Resync() = 0;

  private:
    std::vector<TDataLink*> links_;
    int suspended_ = 0;
};

// A field as the widgets' data set sees it.
struct TTzField {
    std::string name;  // lower case
    char type = 'C';
    int length = 0;
    int decimals = 0;
    std::uint8_t* slot = nullptr;  // the field's slot in the record image
};

// Bookmark of the data set: record number and state (2 end of file, 1 beginning, else 0).
struct TTzBookmark {
    std::int64_t recNo = 0;
    int state = 0;
};

// A record of the table in its controlling order, with its deletion mark.
struct TTzOrderedRecord {
    std::int64_t recNo = 0;
    bool deleted = false;
};

class TTzODbf;

// Makes records of a table current one at a time for reading their fields, without telling
// the widgets, and puts the table's position and record image back when it ends.
class TTzRecordView {
  public:
    explicit TTzRecordView(TTzODbf& table);
    ~TTzRecordView();
    TTzRecordView(const TTzRecordView&) = delete;
    TTzRecordView& operator=(const TTzRecordView&) = delete;

    // Reads record n into the table's record image; false when it cannot be read.
    bool Load(std::int64_t n);

  private:
    TTzODbf& table_;
    std::vector<std::uint8_t> record_, image_;
    std::int64_t recNo_;
    bool bof_, eof_;
};

// The table-access layer: the public operations.
class TTzODbf : public TTzDataSource {
  public:
    TTzODbf() = default;
    ~TTzODbf() override = default;

    // ---- Table operations ----
    bool Append();
    bool ClearRecord();
    bool Go(std::int64_t recNo);
    bool GoTop();
    bool GoBottom();
    bool Skip(std::int64_t count = 1);  // skipping, in the controlling order
    bool RecallRec();
    bool DeleteRec();  // writes the deletion flag (the data set's delete)
    bool Replace();
    bool SetEncrypt(dbf::ScramblerProc encrypt, dbf::ScramblerProc decrypt);
    // Brings the header's record count, date and end-of-file mark up to date now, as closing
    // the table does, so that the stored bytes are a complete table.
    bool FlushHeader();
    bool Deleted();
    bool Pack();
    // Builds an index file on a key expression and makes it the controlling order.
    bool IndexOn(std::string_view expression, std::string_view fileName);
    std::int64_t RecCount();
    std::int64_t RecNo();
    bool Eof();
    bool Bof();
    bool GetCField(std::string_view name, std::string& text);
    std::string GetCField(std::string_view name);
    bool SetCField(std::string_view name, std::string_view text);
    bool GetDField(std::string_view name, std::string& text);
    std::string GetDField(std::string_view name);
    bool SetDField(std::string_view name, std::string_view text);
    // The other field types.
    bool GetLField(std::string_view name, bool& value);
    bool SetLField(std::string_view name, bool value);
    bool GetNField(std::string_view name, double& value);
    bool SetNField(std::string_view name, double value);

    // ---- What the data-aware widgets ask (no engine error; nothing when closed) ----
    // The current record is one of the table's records (not end of file, not empty).
    bool OnRecord() const;
    // The named field (name as for GetCField); nullopt when the table is closed or has none.
    std::optional<TTzField> FieldNamed(std::string_view name) const;
    // Every record in the controlling order (its index when one controls it); the position
    // and the record image are kept.
    std::vector<TTzOrderedRecord> RecordsInOrder();

    // ---- Field information (n counts from 1) ----
    int FieldCount();
    std::string Field(int n);
    std::uint8_t* FieldAddress(int n);
    int FieldDec(int n);
    int FieldLen(int n);
    char FieldType(int n);

    // ---- Virtual operations the widgets' data set calls ----
    virtual int BookmarkSize() const { return 4; }
    virtual std::string GetMField(std::string_view name);  // memo files are not supported: ""
    virtual int SetToBookmark(const TTzBookmark& bookmark);
    virtual void ClearFields();
    virtual TTzBookmark GetBookmark();
    virtual std::string GetMemo(int n);  // ""
    std::int64_t GetRecordCount() override;
    virtual bool IsDeleted();
    bool DoDelete() override;                   // _Delete
    virtual bool DoFirst();                     // _First
    virtual bool DoInsert();                    // _Insert
    virtual bool DoLast();                      // _Last
    virtual bool DoMoveBy(std::int64_t count);  // _MoveBy
    virtual bool DoNext();                      // _Next
    virtual bool DoPost();                      // _Post
    virtual bool DoPrior();                     // _Prior
    virtual bool DoRefresh();                   // _Refresh
    virtual bool DoRestore();                   // _Restore

    // Called once an operation has changed the stored table (Append, Replace, DeleteRec,
    // RecallRec, Pack and the data set's delete, restore, post and insert), after it succeeded.
    std::function<void()> OnStored;

    bool HideDeletedRecs() const { return hideDeletedRecs_; }
    void SetHideDeletedRecs(bool on) { hideDeletedRecs_ = on; }
    // Component messages ("Could not create '%s'", "Lock failed [%s]") are shown only at 2.
    int MessageLevel() const { return messageLevel_; }
    void SetMessageLevel(int level) { messageLevel_ = level; }

    bool Active() const { return area_ != 0; }

  protected:
    // Selects the component's work area, clears the error and passes HideDeletedRecs to the
    // engine; reports "Database is not open [op]" (1103) when there is none.
    dbf::WorkArea* Enter(const char* op);
    bool DataSetActive() const override { return Active(); }
    void Resync() override;
    void ShowComponentMessage(const std::string& text);
    // Looks a field up for a typed access; reports the field-lookup errors (code 220).
    int TypedField(dbf::WorkArea& area, const char* op, std::string_view name, char expected);

    int area_ = 0;

  private:
    // Tells OnStored of a change that succeeded; gives back the result.
    bool Stored(bool ok);
    // Shared mode: locks the current record, or the whole table for an append; when it cannot,
    // says "Lock failed [op]" (at message level 2) and gives false.
    bool Locked(dbf::WorkArea& area, bool whole, const char* op);
    // An engine command that may move the record: it runs on the component's work area and
    // the widgets are told "record moved" afterwards, whatever its result.
    bool MovingCommand(const char* op, const std::function<bool(dbf::WorkArea&)>& command);

    // The component's work area; nullptr when it is closed.
    dbf::WorkArea* Area() const;

    bool hideDeletedRecs_ = false;
    int messageLevel_ = 0;

    friend class TTzRecordView;
    friend class TablePeer;
};

enum class TCreateIndexType { ciNotFound, ciAlways, ciVerifyHeader, ciNever };

// The component that stands for one table file.
class TTzDbf : public TTzODbf {
  public:
    explicit TTzDbf(std::string name = {});
    ~TTzDbf() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool AutoFixRecCount() const { return autoFixRecCount_; }
    void SetAutoFixRecCount(bool on) { autoFixRecCount_ = on; }
    // Which index files opening builds; the program sets ciNever, and as no index file opens
    // with the table, nothing acts on it.
    TCreateIndexType CreateIndex() const { return createIndex_; }
    void SetCreateIndex(TCreateIndexType type) { createIndex_ = type; }
    bool CreateIfNotFound() const { return createIfNotFound_; }
    void SetCreateIfNotFound(bool on) { createIfNotFound_ = on; }
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool on) { exclusive_ = on; }
    const std::string& DbfFileName() const { return dbfFileName_; }
    // On an open component: closes and reopens it.
    void SetDbfFileName(std::string fileName);
    // The open descriptor the table lives in instead of the file DbfFileName names, which then
    // only names it in messages; -1 (the default) for the file. The caller keeps it open while
    // the table is. An empty descriptor gets the table of DbfFields when CreateIfNotFound is
    // set. On an open component: closes and reopens it.
    int DbfDescriptor() const { return dbfDescriptor_; }
    void SetDbfDescriptor(int fd);
    const std::vector<std::string>& DbfFields() const { return dbfFields_; }
    void SetDbfFields(std::vector<std::string> lines) { dbfFields_ = std::move(lines); }

    // Opens (creating the file from DbfFields when allowed and missing) or closes the table.
    // Throws ERangeError for an invalid DbfFields line; other failures are engine errors.
    void SetActive(bool active);

    // The fields registered with the widgets' data set while open.
    const std::vector<TTzField>& Fields() const { return fields_; }

    // The DbfFields lines as a field list: lines with exactly three commas, up to the first one
    // that has not; parts trimmed; type X skipped. Throws ERangeError for a type other than
    // C D F L M N, a C length of 255 or more, an N length of 20 or more, N decimals of 16 or
    // more or above length - 2.
    static std::vector<dbf::FieldDescriptor> ParseDbfFields(const std::vector<std::string>& lines);

  private:
    void Open();
    int UseDescriptor();
    void OpenArea(int area);
    void Close();

    std::string name_;
    bool autoFixRecCount_ = false;
    TCreateIndexType createIndex_ = TCreateIndexType::ciNotFound;
    bool createIfNotFound_ = true;
    bool exclusive_ = false;
    std::string dbfFileName_;
    int dbfDescriptor_ = -1;
    std::vector<std::string> dbfFields_;
    std::vector<TTzField> fields_;
};

}  // namespace kf
