// INDEX ON: builds an index file over the table and makes it the controlling order.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbf_engine.h"
#include "kf/key_expression.h"
#include "kf/ndx_errors.h"
#include "ndx_order.h"
#include "table_internal.h"

namespace kf::dbf {

namespace {

bool EndsWithWord(const std::string& upper, const std::string& word) {
    return upper.size() > word.size() &&
           upper.compare(upper.size() - word.size(), word.size(), word) == 0;
}

struct OptionWord {
    const char* word;
    void (*apply)(NdxOpenOptions&);
};

// " SOUNDEX" is accepted and changes nothing: keys are stored as the expression gives them.
// " NOCACHE" neither: the index file's blocks are held by the system's file cache, and the
// index keeps no cache of its own to turn off.
const OptionWord kOptionWords[] = {
    {" UNIQUE", [](NdxOpenOptions& o) { o.unique = true; }},
    {" SOUNDEX", [](NdxOpenOptions&) {}},
    {" DESCENDING", [](NdxOpenOptions& o) { o.descending = true; }},
    {" NOCACHE", [](NdxOpenOptions&) {}},
};

// Takes the option words off the end of the file name and adds the extension.
std::string ParseIndexName(const std::string& text, NdxOpenOptions& options) {
    std::string name = detail::Trim(text);
    for (bool found = true; found;) {
        found = false;
        std::string upper = detail::UpperCase(name);
        for (const OptionWord& option : kOptionWords) {
            if (!EndsWithWord(upper, option.word)) continue;
            option.apply(options);
            name = detail::Trim(name.substr(0, name.size() - std::strlen(option.word)));
            found = true;
            break;
        }
    }
    std::string base = detail::BaseName(name);
    if (!base.empty() && base.find('.') == std::string::npos) name += ".ndx";
    return name;
}

std::vector<KeyField> KeyFields(const WorkArea& area) {
    std::vector<KeyField> fields;
    for (const FieldInfo& f : area.fields)
        fields.push_back({f.name, f.type, static_cast<std::size_t>(f.offset),
                          static_cast<std::size_t>(f.length)});
    return fields;
}

// An index file may belong to one open table only, and must not be a table itself: the
// build would replace it.
void CheckNotInUse(const std::string& fileName) {
    const auto file = FileIdOf(fileName);
    if (!file) return;
    bool used = detail::AreaOfTable(*file) != nullptr;
    for (int a = 1; a <= kMaxWorkAreas; ++a) {
        const WorkArea* w = Area(a);
        if (!w) continue;
        for (const auto& index : w->indexes) {
            auto* ndx = dynamic_cast<const NdxOrder*>(index.get());
            used = used || (ndx && ndx->IsFile(*file));
        }
    }
    if (used) throw EIndexError(kErrInUse, "File already in use: " + fileName);
}

// Holds the table against other writers while the build reads it (shared mode).
class BuildLock {
  public:
    explicit BuildLock(WorkArea& area) : area_(area), held_(area.fileLocked) {
        if (!LockFile(area_))
            throw EIndexError(kErrExclusiveRequired, "Unable to lock " + area_.fileName);
    }
    ~BuildLock() {
        if (!held_) UnlockFile(area_);
    }
    BuildLock(const BuildLock&) = delete;
    BuildLock& operator=(const BuildLock&) = delete;

  private:
    WorkArea& area_;
    bool held_;
};

void Build(WorkArea& area, const std::string& expression, const std::string& fileName,
           const NdxOpenOptions& options) {
    if (area.indexes.size() >= static_cast<std::size_t>(kMaxIndexes))
        throw EIndexError(kErrTooManyFiles, "Too many index files open");
    KeyExpression compiled = KeyExpression::Compile(expression, KeyFields(area));
    // An index in memory replaces no file of that name.
    if (!area.inMemory) CheckNotInUse(fileName);
    BuildLock lock(area);
    auto order = NdxOrder::Build(area, fileName, std::move(compiled), options);
    area.controlling = order.get();
    area.indexes.insert(area.indexes.begin(), std::move(order));
}

}  // namespace

bool MakeIndex(WorkArea* area, const std::string& expression, const std::string& fileName) {
    NdxOpenOptions options;
    options.unique = Config().unique;
    options.file.inMemory = area && area->inMemory;
    std::string name = ParseIndexName(fileName, options);
    const std::string suffix = " [MakeIndex(<...>," + name + ")]";
    if (!area)
        return Fail(kErrNoDatabase, "database not open attempting to index to" + name + suffix);
    // A failed build leaves the table in physical order.
    auto fail = [&](int code, const std::string& text) {
        area->controlling = nullptr;
        return Fail(code, text);
    };
    if (name.empty()) return fail(kErrParameter, "index filename not specified [MakeIndex()]");
    if (expression.empty())
        return fail(kErrInternal, "Neither Expression nor KeyMaker defined" + suffix);
    try {
        Build(*area, expression, name, options);
    } catch (const EIndexError& e) {
        return fail(e.Code(), e.message() + suffix);
    } catch (const std::bad_alloc&) {
        return fail(kErrNoMemory, "Insufficient memory" + suffix);
    }
    return GoTopCmd(*area);
}

}  // namespace kf::dbf
