#include "ndx_order.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kf/ndx_errors.h"

namespace kf::dbf {

namespace {

// Reports an index failure through the engine's error convention.
bool Report(const EIndexError& e, const char* op) {
    return Fail(e.Code(), e.message() + " [" + op + "]");
}

}  // namespace

NdxEntries ReadKeys(WorkArea& area, const KeyExpression& expression) {
    NdxEntries entries(expression.ResultLength());
    // Room for the records the file holds: a prolog may claim billions more, and reading
    // the first one missing ends the build.
    entries.Reserve(static_cast<std::size_t>(std::min(area.recCount, StoredRecords(area))));
    std::vector<std::uint8_t> record(static_cast<std::size_t>(area.recordLength));
    // A failed read is reported once, as the failure of the whole build.
    TrapSuspender quiet;
    for (std::int64_t n = 1; n <= area.recCount; ++n) {
        if (!ReadRecordInto(area, n, record.data()))
            throw EIndexError(LastError(), LastErrorText());
        expression.Evaluate(record.data(), entries.AddSlot(static_cast<std::uint32_t>(n)));
    }
    return entries;
}

std::unique_ptr<NdxOrder> NdxOrder::Build(WorkArea& area, const std::string& fileName,
                                          KeyExpression expression, const NdxOpenOptions& options) {
    NdxKeyDef keyDef{expression.Text(), expression.ResultType(), expression.ResultLength(),
                     options.unique};
    CheckKeyDef(keyDef);
    NdxEntries entries = ReadKeys(area, expression);
    auto index = NdxIndex::Build(fileName, keyDef, entries, options.file);
    return std::unique_ptr<NdxOrder>(
        new NdxOrder(std::move(index), std::move(expression), options));
}

NdxOrder::NdxOrder(std::unique_ptr<NdxIndex> index, KeyExpression expression,
                   const NdxOpenOptions& options)
    : index_(std::move(index)),
      fileName_(index_->FileName()),
      keyDef_(index_->KeyDef()),
      expression_(std::move(expression)),
      options_(options),
      key_(expression_.ResultLength()),
      oldKey_(expression_.ResultLength()) {
    Identify();
}

void NdxOrder::Identify() {
    file_ = index_->File();
}

NdxIndex& NdxOrder::Index() {
    if (!index_) throw EIndexFileError(fileName_);
    return *index_;
}

bool NdxOrder::IsFile(const FileId& file) const {
    return file_ == file;
}

const std::uint8_t* NdxOrder::KeyOf(const std::uint8_t* record, std::vector<std::uint8_t>& buffer) {
    expression_.Evaluate(record, buffer.data());
    return buffer.data();
}

std::int64_t NdxOrder::End(bool top, const char* op) {
    try {
        return top != options_.descending ? Index().First() : Index().Last();
    } catch (const EIndexError& e) {
        Report(e, op);
        return 0;
    }
}

std::int64_t NdxOrder::Step(WorkArea& area, bool forward, const char* op) {
    try {
        const std::uint8_t* key = KeyOf(area.record.data(), key_);
        auto recNo = static_cast<std::uint32_t>(area.recNo);
        return forward != options_.descending ? Index().After(key, recNo)
                                              : Index().Before(key, recNo);
    } catch (const EIndexError& e) {
        Report(e, op);
        return 0;
    }
}

std::int64_t NdxOrder::First(WorkArea&) {
    return End(true, "GoTop");
}
std::int64_t NdxOrder::Last(WorkArea&) {
    return End(false, "GoBottom");
}
std::int64_t NdxOrder::Next(WorkArea& area) {
    return Step(area, true, "Skip");
}
std::int64_t NdxOrder::Prior(WorkArea& area) {
    return Step(area, false, "Skip");
}

bool NdxOrder::KeyAdd(WorkArea& area, std::int64_t recNo) {
    try {
        Index().Insert(KeyOf(area.record.data(), key_), static_cast<std::uint32_t>(recNo));
        return true;
    } catch (const EIndexError& e) {
        return Report(e, "Append");
    }
}

bool NdxOrder::KeyUpdate(WorkArea& area, std::int64_t recNo, const std::uint8_t* oldRecord) {
    try {
        const std::uint8_t* was = KeyOf(oldRecord, oldKey_);
        const std::uint8_t* now = KeyOf(area.record.data(), key_);
        if (std::memcmp(was, now, key_.size()) == 0) return true;
        auto n = static_cast<std::uint32_t>(recNo);
        // A unique index may not hold the record at all; any other index must.
        if (!Index().Remove(was, n) && !options_.unique)
            throw EIndexCorrupt(fileName_, "no key for record " + std::to_string(recNo));
        Index().Insert(now, n);
        return true;
    } catch (const EIndexError& e) {
        return Report(e, "Replace");
    }
}

bool NdxOrder::Rebuild(WorkArea& area) {
    try {
        NdxEntries entries = ReadKeys(area, expression_);
        // The old index no longer fits the packed table: it goes first, and after a failed
        // build there is none until a rebuild succeeds.
        index_.reset();
        index_ = NdxIndex::Build(fileName_, keyDef_, entries, options_.file);
        Identify();
        return true;
    } catch (const EIndexError& e) {
        return Report(e, "Pack");
    } catch (const std::bad_alloc&) {
        return Fail(kErrNoMemory, "Insufficient memory [Pack]");
    }
}

}  // namespace kf::dbf
