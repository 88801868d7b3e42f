// The table component TTzDbf and its layers.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kf/dbf.h"
#include "table_internal.h"

namespace kf {

using dbf::WorkArea;

// ---- TTzDataSource -----------------------------------------------------------------------------

void TTzDataSource::AddLink(TDataLink* link) {
    if (link && std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(link);
}

void TTzDataSource::RemoveLink(TDataLink* link) {
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TTzDataSource::NotifyRecordMoved() {
    if (suspended_ > 0) return;
    // A widget may unregister itself while being told.
    std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->RecordMoved();
    if (OnDataChange) OnDataChange();
}

void TTzDataSource::NotifyFieldsChanged() {
    if (suspended_ > 0) return;
    std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->FieldsChanged();
    if (OnDataChange) OnDataChange();
}

void TTzDataSource::SuspendLinks() {
    ++suspended_;
}

void TTzDataSource::ResumeLinks() {
    if (suspended_ > 0) --suspended_;
    if (suspended_ == 0) NotifyRecordMoved();
}

void TTzDataSource::DeleteCurrent() {
    if (!DataSetActive()) throw EOmbrelError("Cannot perform this operation on a closed dataset");
    if (GetRecordCount() == 0)
        throw EOmbrelError("Cannot perform this operation on an empty dataset");
    if (OnBeforeDelete) OnBeforeDelete();
    DoDelete();
    Resync();
    NotifyRecordMoved();
}

// ---- TTzODbf -----------------------------------------------------------------------------------

namespace {

std::string ExpectedTypeName(char type) {
    switch (type) {
        case 'C':
            return "character";
        case 'D':
            return "date";
        case 'L':
            return "logical";
        case 'M':
            return "memo";
        case 'N':
            return "numeric, without decimals";
        default:
            return "numeric, with decimals";
    }
}

std::string ActualTypeName(const dbf::FieldInfo& f) {
    switch (f.type) {
        case 'C':
            return "Character";
        case 'D':
            return "Date";
        case 'L':
            return "Logical";
        case 'M':
            return "Memo";
        default:
            return "Numeric, width: " + std::to_string(f.length) +
                   " decimals: " + std::to_string(f.decimals);
    }
}

bool IsNumeric(char type) {
    return type == 'N' || type == 'F';
}

std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

WorkArea* TTzODbf::Enter(const char* op) {
    dbf::ClearError();
    WorkArea* area = dbf::Area(area_);
    if (!area) {
        dbf::Fail(dbf::kErrInvalidOperation, std::string("Database is not open [") + op + "]");
        return nullptr;
    }
    dbf::Select(area_);
    dbf::Config().hideDeleted = hideDeletedRecs_;
    return area;
}

int TTzODbf::TypedField(WorkArea& area, const char* op, std::string_view name, char expected) {
    int i = area.FindField(name);
    if (i < 0) {
        dbf::Fail(dbf::kErrParameter,
                  "Field '" + std::string(name) + "' not in '" + area.alias + "'");
        return -1;
    }
    const dbf::FieldInfo& f = area.fields[static_cast<std::size_t>(i)];
    bool ok = expected == 'N' ? IsNumeric(f.type) : f.type == expected;
    if (!ok) {
        std::string expectedName =
            expected == 'N' ? ExpectedTypeName(f.decimals ? 'F' : 'N') : ExpectedTypeName(expected);
        std::string text = "'";
        text.append(op).append("()' expects field '").append(name);
        text.append("' to be of type:\r\n'").append(expectedName).append("'.'").append(name);
        text.append("' actually is: '").append(ActualTypeName(f)).append("'");
        dbf::Fail(dbf::kErrParameter, std::move(text));
        return -1;
    }
    return i;
}

void TTzODbf::ShowComponentMessage(const std::string& text) {
    if (messageLevel_ == 2) dbf::ShowMessageBox("", text);
}

bool TTzODbf::Stored(bool ok) {
    if (ok && OnStored) OnStored();
    return ok;
}

bool TTzODbf::FlushHeader() {
    WorkArea* a = Enter("FlushHeader");
    return a && dbf::FlushHeader(*a);
}

bool TTzODbf::MovingCommand(const char* op, const std::function<bool(WorkArea&)>& command) {
    WorkArea* a = Enter(op);
    if (!a) return false;
    bool ok = command(*a);
    NotifyRecordMoved();
    return ok;
}

bool TTzODbf::Append() {
    return Stored(MovingCommand("Append", dbf::AppendCmd));
}

bool TTzODbf::ClearRecord() {
    WorkArea* a = Enter("ClearRecord");
    if (!a) return false;
    dbf::BlankImage(*a);
    NotifyFieldsChanged();
    return true;
}

bool TTzODbf::Go(std::int64_t recNo) {
    return MovingCommand("Go", [recNo](WorkArea& a) { return dbf::GoCmd(a, recNo); });
}

bool TTzODbf::GoTop() {
    return MovingCommand("GoTop", dbf::GoTopCmd);
}

bool TTzODbf::GoBottom() {
    return MovingCommand("GoBottom", dbf::GoBottomCmd);
}

bool TTzODbf::Skip(std::int64_t count) {
    return MovingCommand("Skip", [count](WorkArea& a) { return dbf::SkipCmd(a, count); });
}

bool TTzODbf::RecallRec() {
    return Stored(MovingCommand("RecallRec", dbf::RecallCmd));
}

bool TTzODbf::DeleteRec() {
    return Stored(MovingCommand("DeleteRec", dbf::DeleteCmd));
}

bool TTzODbf::Replace() {
    return Stored(MovingCommand("Replace", dbf::ReplaceCmd));
}

bool TTzODbf::SetEncrypt(dbf::ScramblerProc encrypt, dbf::ScramblerProc decrypt) {
    WorkArea* a = Enter("SetEncrypt");
    if (!a) return false;
    a->encrypt = encrypt;
    a->decrypt = decrypt;
    return true;
}

bool TTzODbf::Deleted() {
    WorkArea* a = Enter("Deleted");
    if (!a) return false;
    return a->image[0] != 0;
}

bool TTzODbf::Pack() {
    return Stored(MovingCommand("Pack", dbf::PackCmd));
}

bool TTzODbf::IndexOn(std::string_view expression, std::string_view fileName) {
    return MovingCommand("IndexOn", [&](WorkArea& a) {
        return dbf::MakeIndex(&a, std::string(expression), std::string(fileName));
    });
}

std::int64_t TTzODbf::RecCount() {
    WorkArea* a = Enter("RecCount");
    return a ? a->recCount : 0;
}

std::int64_t TTzODbf::RecNo() {
    WorkArea* a = Enter("RecNo");
    return a ? a->recNo : 0;
}

bool TTzODbf::Eof() {
    WorkArea* a = Enter("Eof");
    return a ? a->eof : true;
}

bool TTzODbf::Bof() {
    WorkArea* a = Enter("Bof");
    return a ? a->bof : true;
}

bool TTzODbf::GetCField(std::string_view name, std::string& text) {
    WorkArea* a = Enter("GetCField");
    if (!a) return false;
    int i = TypedField(*a, "GetCField", name, 'C');
    if (i < 0) return false;
    const auto& f = a->fields[static_cast<std::size_t>(i)];
    const std::uint8_t* slot = &a->image[static_cast<std::size_t>(f.slot)];
    text.assign(reinterpret_cast<const char*>(slot + 1), std::min<int>(slot[0], f.length));
    return true;
}

std::string TTzODbf::GetCField(std::string_view name) {
    std::string text;
    GetCField(name, text);
    return text;
}

bool TTzODbf::SetCField(std::string_view name, std::string_view text) {
    WorkArea* a = Enter("SetCField");
    if (!a) return false;
    int i = TypedField(*a, "SetCField", name, 'C');
    if (i < 0) return false;
    const auto& f = a->fields[static_cast<std::size_t>(i)];
    std::uint8_t* slot = &a->image[static_cast<std::size_t>(f.slot)];
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(f.length));
    slot[0] = static_cast<std::uint8_t>(n);
    std::memcpy(slot + 1, text.data(), n);
    std::memset(slot + 1 + n, ' ', static_cast<std::size_t>(f.length) - n);
    NotifyFieldsChanged();
    return true;
}

bool TTzODbf::GetDField(std::string_view name, std::string& text) {
    WorkArea* a = Enter("GetDField");
    if (!a) return false;
    int i = TypedField(*a, "GetDField", name, 'D');
    if (i < 0) return false;
    const std::uint8_t* slot =
        &a->image[static_cast<std::size_t>(a->fields[static_cast<std::size_t>(i)].slot)];
    text.assign(reinterpret_cast<const char*>(slot + 1), std::min<int>(slot[0], 10));
    return true;
}

std::string TTzODbf::GetDField(std::string_view name) {
    std::string text;
    GetDField(name, text);
    return text;
}

bool TTzODbf::SetDField(std::string_view name, std::string_view text) {
    WorkArea* a = Enter("SetDField");
    if (!a) return false;
    int i = TypedField(*a, "SetDField", name, 'D');
    if (i < 0) return false;
    std::uint8_t* slot =
        &a->image[static_cast<std::size_t>(a->fields[static_cast<std::size_t>(i)].slot)];
    std::size_t n = std::min<std::size_t>(text.size(), 10);
    slot[0] = static_cast<std::uint8_t>(n);
    std::memset(slot + 1, ' ', 10);
    std::memcpy(slot + 1, text.data(), n);
    NotifyFieldsChanged();
    return true;
}

bool TTzODbf::GetLField(std::string_view name, bool& value) {
    WorkArea* a = Enter("GetLField");
    if (!a) return false;
    int i = TypedField(*a, "GetLField", name, 'L');
    if (i < 0) return false;
    value = a->image[static_cast<std::size_t>(a->fields[static_cast<std::size_t>(i)].slot)] != 0;
    return true;
}

bool TTzODbf::SetLField(std::string_view name, bool value) {
    WorkArea* a = Enter("SetLField");
    if (!a) return false;
    int i = TypedField(*a, "SetLField", name, 'L');
    if (i < 0) return false;
    a->image[static_cast<std::size_t>(a->fields[static_cast<std::size_t>(i)].slot)] = value ? 1 : 0;
    NotifyFieldsChanged();
    return true;
}

bool TTzODbf::GetNField(std::string_view name, double& value) {
    WorkArea* a = Enter("GetNField");
    if (!a) return false;
    int i = TypedField(*a, "GetNField", name, 'N');
    if (i < 0) return false;
    const auto& f = a->fields[static_cast<std::size_t>(i)];
    const std::uint8_t* slot = &a->image[static_cast<std::size_t>(f.slot)];
    if (f.slotSize == 4)
        value = static_cast<std::int32_t>(dbf::detail::U32(slot));
    else
        value = dbf::Real48ToDouble(slot);
    return true;
}

bool TTzODbf::SetNField(std::string_view name, double value) {
    WorkArea* a = Enter("SetNField");
    if (!a) return false;
    int i = TypedField(*a, "SetNField", name, 'N');
    if (i < 0) return false;
    const auto& f = a->fields[static_cast<std::size_t>(i)];
    std::uint8_t* slot = &a->image[static_cast<std::size_t>(f.slot)];
    if (f.slotSize == 4) {
        double v = std::clamp(value, -2147483648.0, 2147483647.0);
        dbf::detail::PutU32(slot, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
    } else {
        dbf::DoubleToReal48(value, slot);
    }
    NotifyFieldsChanged();
    return true;
}

int TTzODbf::FieldCount() {
    WorkArea* a = Enter("FieldCount");
    return a ? static_cast<int>(a->fields.size()) : 0;
}

namespace {
const dbf::FieldInfo* FieldAt(WorkArea* a, int n, const char* op) {
    if (!a) return nullptr;
    if (n < 1 || n > static_cast<int>(a->fields.size())) {
        dbf::Fail(dbf::kErrParameter,
                  "Invalid field number " + std::to_string(n) + " [" + op + "]");
        return nullptr;
    }
    return &a->fields[static_cast<std::size_t>(n - 1)];
}
}  // namespace

std::string TTzODbf::Field(int n) {
    const auto* f = FieldAt(Enter("Field"), n, "Field");
    return f ? f->name : std::string();
}

std::uint8_t* TTzODbf::FieldAddress(int n) {
    WorkArea* a = Enter("FieldAddress");
    const auto* f = FieldAt(a, n, "FieldAddress");
    return f ? &a->image[static_cast<std::size_t>(f->slot)] : nullptr;
}

int TTzODbf::FieldDec(int n) {
    const auto* f = FieldAt(Enter("FieldDec"), n, "FieldDec");
    return f ? f->decimals : 0;
}

int TTzODbf::FieldLen(int n) {
    const auto* f = FieldAt(Enter("FieldLen"), n, "FieldLen");
    return f ? f->length : 0;
}

char TTzODbf::FieldType(int n) {
    const auto* f = FieldAt(Enter("FieldType"), n, "FieldType");
    return f ? f->type : ' ';
}

// ---- What the widgets ask ----------------------------------------------------------------------

WorkArea* TTzODbf::Area() const {
    return dbf::Area(area_);
}

bool TTzODbf::OnRecord() const {
    const WorkArea* a = Area();
    return a && a->recNo >= 1 && a->recNo <= a->recCount;
}

std::optional<TTzField> TTzODbf::FieldNamed(std::string_view name) const {
    WorkArea* a = Area();
    const int i = a ? a->FindField(name) : -1;
    if (i < 0) return std::nullopt;
    const dbf::FieldInfo& f = a->fields[static_cast<std::size_t>(i)];
    return TTzField{LowerCase(f.name), f.type, f.length, f.decimals,
                    &a->image[static_cast<std::size_t>(f.slot)]};
}

std::vector<TTzOrderedRecord> TTzODbf::RecordsInOrder() {
    std::vector<TTzOrderedRecord> records;
    WorkArea* a = Area();
    if (!a || a->recCount == 0) return records;
    TTzRecordView view(*this);
    dbf::RecordOrder& order = dbf::OrderOf(*a);
    // The order steps from the record the view has loaded.
    for (std::int64_t n = order.First(*a); n > 0; n = order.Next(*a)) {
        if (!view.Load(n)) break;
        records.push_back({n, a->image[0] != 0});
    }
    return records;
}

TTzRecordView::TTzRecordView(TTzODbf& table)
    : table_(table),
      record_(table.Area()->record),
      image_(table.Area()->image),
      recNo_(table.Area()->recNo),
      bof_(table.Area()->bof),
      eof_(table.Area()->eof) {}

TTzRecordView::~TTzRecordView() {
    WorkArea* a = table_.Area();
    if (!a) return;
    a->record = record_;
    a->image = image_;
    a->recNo = recNo_;
    a->bof = bof_;
    a->eof = eof_;
}

bool TTzRecordView::Load(std::int64_t n) {
    WorkArea& a = *table_.Area();
    if (!dbf::ReadRecordInto(a, n, a.record.data())) return false;
    dbf::UnpackRecord(a);
    a.recNo = n;
    a.bof = a.eof = false;
    return true;
}

// ---- Data-set operations -----------------------------------------------------------------------

std::string TTzODbf::GetMField(std::string_view) {
    return {};
}
std::string TTzODbf::GetMemo(int) {
    return {};
}

int TTzODbf::SetToBookmark(const TTzBookmark& bookmark) {
    dbf::TrapSuspender quiet;
    WorkArea* a = Enter("SetToBookmark");
    if (a) dbf::GoCmd(*a, bookmark.recNo);
    return dbf::LastError();
}

void TTzODbf::ClearFields() {
    if (WorkArea* a = Enter("ClearFields")) dbf::BlankImage(*a);
}

TTzBookmark TTzODbf::GetBookmark() {
    WorkArea* a = Enter("GetBookmark");
    if (!a) return {};
    return {a->recNo, a->eof ? 2 : a->bof ? 1 : 0};
}

std::int64_t TTzODbf::GetRecordCount() {
    return RecCount();
}

bool TTzODbf::IsDeleted() {
    return Deleted();
}

bool TTzODbf::Locked(WorkArea& area, bool whole, const char* op) {
    if (whole ? dbf::LockFile(area) : dbf::LockRecord(area, area.recNo)) return true;
    ShowComponentMessage(std::string("Lock failed [") + op + "]");
    return false;
}

bool TTzODbf::DoDelete() {
    WorkArea* a = Enter("_Delete");
    if (!a) return false;
    std::int64_t n = a->recNo;
    if (!Locked(*a, false, "_Delete")) return false;
    const bool ok = Stored(dbf::DeleteCmd(*a));
    dbf::UnlockRecord(*a, n);
    return ok;
}

bool TTzODbf::DoRestore() {
    WorkArea* a = Enter("_Restore");
    if (!a) return false;
    std::int64_t n = a->recNo;
    if (!Locked(*a, false, "_Restore")) return false;
    const bool ok = Stored(dbf::RecallCmd(*a));
    dbf::UnlockRecord(*a, n);
    return ok;
}

bool TTzODbf::DoPost() {
    WorkArea* a = Enter("_Post");
    if (!a) return false;
    if (OnUpdateData) OnUpdateData();
    std::int64_t n = a->recNo;
    if (!Locked(*a, false, "_Post")) return false;
    const bool ok = Stored(dbf::ReplaceCmd(*a));
    dbf::UnlockRecord(*a, n);
    return ok;
}

bool TTzODbf::DoInsert() {
    WorkArea* a = Enter("_Insert");
    if (!a) return false;
    if (!Locked(*a, true, "_Insert")) return false;
    const bool ok = Stored(dbf::AppendCmd(*a));
    dbf::UnlockFile(*a);
    return ok;
}

bool TTzODbf::DoFirst() {
    WorkArea* a = Enter("_First");
    if (!a) return false;
    dbf::GoTopCmd(*a);
    return !a->eof;
}

bool TTzODbf::DoLast() {
    WorkArea* a = Enter("_Last");
    if (!a) return false;
    dbf::GoBottomCmd(*a);
    return !a->eof;
}

bool TTzODbf::DoNext() {
    WorkArea* a = Enter("_Next");
    if (!a) return false;
    if (!a->eof) dbf::SkipCmd(*a, 1);
    return !a->eof;
}

bool TTzODbf::DoPrior() {
    WorkArea* a = Enter("_Prior");
    if (!a) return false;
    if (!a->bof) dbf::SkipCmd(*a, -1);
    return !a->bof;
}

bool TTzODbf::DoMoveBy(std::int64_t count) {
    WorkArea* a = Enter("_MoveBy");
    if (!a) return false;
    dbf::SkipCmd(*a, count);
    return count >= 0 ? !a->eof : !a->bof;
}

bool TTzODbf::DoRefresh() {
    WorkArea* a = Enter("_Refresh");
    if (!a) return false;
    if (a->recCount == 0) return false;
    if (a->recNo >= 1 && a->recNo <= a->recCount) dbf::GoCmd(*a, a->recNo);
    return !a->eof;
}

void TTzODbf::Resync() {
    WorkArea* a = Enter("Resync");
    if (!a) return;
    if (a->recNo < 1 || a->recNo > a->recCount) return;
    if (!dbf::GoCmd(*a, a->recNo)) return;
    if (dbf::IsHidden(*a)) {
        dbf::SkipCmd(*a, 1);
        if (a->eof) dbf::GoBottomCmd(*a);
    }
}

// ---- TTzDbf ------------------------------------------------------------------------------------

TTzDbf::TTzDbf(std::string name) : name_(std::move(name)) {}

TTzDbf::~TTzDbf() {
    if (area_ != 0) {
        dbf::TrapSuspender quiet;
        dbf::CloseArea(area_);
        area_ = 0;
    }
}

void TTzDbf::SetDbfFileName(std::string fileName) {
    bool reopen = Active();
    if (reopen) SetActive(false);
    dbfFileName_ = std::move(fileName);
    if (reopen) SetActive(true);
}

void TTzDbf::SetDbfDescriptor(int fd) {
    bool reopen = Active();
    if (reopen) SetActive(false);
    dbfDescriptor_ = fd;
    if (reopen) SetActive(true);
}

void TTzDbf::SetActive(bool active) {
    if (active == Active()) return;
    if (active)
        Open();
    else
        Close();
}

std::vector<dbf::FieldDescriptor> TTzDbf::ParseDbfFields(const std::vector<std::string>& lines) {
    std::vector<dbf::FieldDescriptor> descriptors;
    auto number = [](const std::string& text) {
        if (text.empty()) throw ERangeError();
        std::size_t used = 0;
        long v = 0;
        try {
            v = std::stol(text, &used);
        } catch (const std::exception&) {
            throw ERangeError();
        }
        if (used != text.size() || v < -1000000 || v > 1000000) throw ERangeError();
        return static_cast<int>(v);
    };
    for (const std::string& line : lines) {
        if (std::count(line.begin(), line.end(), ',') != 3) break;
        std::string parts[4];
        std::size_t start = 0;
        for (int i = 0; i < 4; ++i) {
            std::size_t comma = i < 3 ? line.find(',', start) : line.size();
            parts[i] = dbf::detail::Trim(std::string_view(line).substr(start, comma - start));
            start = comma + 1;
        }
        std::string type = dbf::detail::UpperCase(parts[1]);
        if (type == "X") continue;
        if (type.size() != 1 || std::string("CDFLMN").find(type[0]) == std::string::npos)
            throw ERangeError();
        dbf::FieldDescriptor field;
        field.name = parts[0];
        field.type = type[0];
        field.length = number(parts[2]);
        field.decimals = number(parts[3]);
        if (field.type == 'C' && field.length >= 255) throw ERangeError();
        if (field.type == 'N' && (field.length >= 20 || field.decimals >= 16 ||
                                  (field.decimals > 0 && field.decimals > field.length - 2)))
            throw ERangeError();
        descriptors.push_back(std::move(field));
    }
    return descriptors;
}

// A table in a descriptor: an empty one gets the table of DbfFields, as a missing file would.
int TTzDbf::UseDescriptor() {
    struct stat st {};
    if (createIfNotFound_ && ::fstat(dbfDescriptor_, &st) == 0 && st.st_size == 0) {
        std::vector<dbf::FieldDescriptor> descriptors = ParseDbfFields(dbfFields_);
        dbf::TrapSuspender quiet;
        if (!dbf::CreateTableIn(dbfDescriptor_, dbfFileName_, descriptors))
            ShowComponentMessage("Could not create '" + dbfFileName_ + "'");
    }
    dbf::Config().hideDeleted = HideDeletedRecs();
    return dbf::UseDescriptor(dbfDescriptor_, dbfFileName_, name_.substr(0, 10), autoFixRecCount_);
}

void TTzDbf::Open() {
    dbf::ClearError();
    if (dbfDescriptor_ >= 0) {
        OpenArea(UseDescriptor());
        return;
    }
    // The name the engine will open (it adds ".dbf" when there is no extension).
    std::string fileName = dbfFileName_;
    std::string base = dbf::detail::BaseName(fileName);
    if (!base.empty() && base.find('.') == std::string::npos) fileName += ".dbf";
    struct stat st {};
    if (createIfNotFound_ && !fileName.empty() && ::stat(fileName.c_str(), &st) != 0) {
        std::vector<dbf::FieldDescriptor> descriptors = ParseDbfFields(dbfFields_);
        bool created;
        {
            dbf::TrapSuspender quiet;
            created = dbf::CreateTable(fileName, descriptors);
        }
        if (!created) ShowComponentMessage("Could not create '" + fileName + "'");
    }
    std::string command = dbfFileName_;
    if (exclusive_) command += " EXCLUSIVE";
    if (!name_.empty()) command += " ALIAS " + name_.substr(0, 10);
    dbf::Config().hideDeleted = HideDeletedRecs();
    OpenArea(dbf::Use(command, autoFixRecCount_));
}

void TTzDbf::OpenArea(int area) {
    if (area == 0) return;
    area_ = area;
    WorkArea* a = dbf::Area(area_);
    fields_.clear();
    for (const auto& f : a->fields) {
        TTzField field;
        field.name = LowerCase(f.name);
        field.type = f.type;
        field.length = f.length;
        field.decimals = f.decimals;
        field.slot = &a->image[static_cast<std::size_t>(f.slot)];
        fields_.push_back(std::move(field));
    }
    NotifyRecordMoved();
}

void TTzDbf::Close() {
    dbf::ClearError();
    int area = area_;
    area_ = 0;
    fields_.clear();
    dbf::CloseArea(area);
    NotifyRecordMoved();
}

}  // namespace kf
