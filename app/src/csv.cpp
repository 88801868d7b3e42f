/*
 * Reads and writes CSV through libcsv in strict mode. ReadCsv drops a leading UTF-8 mark and feeds
 * the text to a fresh parser, whose callbacks gather fields into the current record and move it to
 * the list at each record's end. A parse that stops short or fails at its end throws bad_alloc for
 * memory or size errors and ECsvMalformed for the rest. CsvLine has csv_write quote each field and
 * ends the line with CR LF.
 */
#include "kf/csv.h"

#include <csv.h>

#include <new>

namespace kf {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

struct Collector {
    std::vector<CsvRecord> records;
    CsvRecord current;
};

void EndField(void* field, std::size_t length, void* data) {
    static_cast<Collector*>(data)->current.emplace_back(static_cast<const char*>(field), length);
}

void EndRecord(int, void* data) {
    auto* collector = static_cast<Collector*>(data);
    collector->records.push_back(std::move(collector->current));
    collector->current.clear();
}

// Blanks belong to the field: a password may begin or end with one.
int NoBlanks(unsigned char) {
    return 0;
}

class Parser {
  public:
    Parser() {
        // A parser that cannot be set up is treated as running out of memory.
        if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
        csv_set_space_func(&parser_, NoBlanks);
    }
    ~Parser() { csv_free(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    std::vector<CsvRecord> Read(std::string_view text) {
        Collector collector;
        const std::size_t used =
            csv_parse(&parser_, text.data(), text.size(), EndField, EndRecord, &collector);
        // csv_fini hands over a last record without a line end; with strict finishing an unclosed
        // quote fails here.
        if (used != text.size() || csv_fini(&parser_, EndField, EndRecord, &collector) != 0)
            Fail(collector);
        return std::move(collector.records);
    }

  private:
    [[noreturn]] void Fail(const Collector& collector) {
        if (csv_error(&parser_) == CSV_ENOMEM || csv_error(&parser_) == CSV_ETOOBIG)
            throw std::bad_alloc();
        // The row is one past the completed records: after two whole records the fault is in row
        // 3.
        throw ECsvMalformed(collector.records.size() + 1);
    }

    csv_parser parser_{};
};

}  // namespace

ECsvMalformed::ECsvMalformed(std::size_t row)
    : Exception("The file is not a valid CSV file: in row " + std::to_string(row) +
                " a quote is out of place or a quoted field does not end.") {}

std::vector<CsvRecord> ReadCsv(std::string_view text) {
    if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
    return Parser().Read(text);
}

std::string CsvLine(const CsvRecord& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& field = fields[i];
        if (i > 0) line += ',';
        const std::size_t start = line.size();
        // The first call, with no buffer, gives the quoted length; the second writes into the
        // space made for it.
        line.resize(start + csv_write(nullptr, 0, field.data(), field.size()));
        csv_write(line.data() + start, line.size() - start, field.data(), field.size());
    }
    return line + "\r\n";
}

}  // namespace kf
