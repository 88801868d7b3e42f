#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbf_engine.h"
#include "kf/key_expression.h"
#include "kf/ndx_index.h"

namespace kf::dbf {

// How an index file is opened: the words taken off the end of the file name.
struct NdxOpenOptions {
    bool unique = false;
    bool descending = false;  // navigation walks the keys from the largest down
    NdxOptions file;
};

// Reads every record of the table, deleted or not, unscrambles it and evaluates its key.
// Throws EIndexError.
NdxEntries ReadKeys(WorkArea& area, const KeyExpression& expression);

// An open index file as the table's record order, kept current by the engine's hooks.
class NdxOrder : public OpenIndex {
  public:
    // Builds the index file from the table's records. Throws EIndexError.
    static std::unique_ptr<NdxOrder> Build(WorkArea& area, const std::string& fileName,
                                           KeyExpression expression, const NdxOpenOptions& options);

    std::int64_t First(WorkArea& area) override;
    std::int64_t Last(WorkArea& area) override;
    std::int64_t Next(WorkArea& area) override;
    std::int64_t Prior(WorkArea& area) override;
    bool KeyAdd(WorkArea& area, std::int64_t recNo) override;
    bool KeyUpdate(WorkArea& area, std::int64_t recNo, const std::uint8_t* oldRecord) override;
    bool Rebuild(WorkArea& area) override;

    // Whether this index lives in that file.
    bool IsFile(const FileId& file) const;

  private:
    NdxOrder(std::unique_ptr<NdxIndex> index, KeyExpression expression,
             const NdxOpenOptions& options);
    const std::uint8_t* KeyOf(const std::uint8_t* record, std::vector<std::uint8_t>& buffer);
    std::int64_t Step(WorkArea& area, bool forward, const char* op);
    std::int64_t End(bool top, const char* op);
    void Identify();
    // Throws EIndexFileError when a failed rebuild left no index.
    NdxIndex& Index();

    std::unique_ptr<NdxIndex> index_;
    std::string fileName_;
    NdxKeyDef keyDef_;
    KeyExpression expression_;
    NdxOpenOptions options_;
    std::vector<std::uint8_t> key_, oldKey_;
    std::optional<FileId> file_;
};

}  // namespace kf::dbf
