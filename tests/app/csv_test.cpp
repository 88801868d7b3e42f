/*
 * Checks that ReadCsv turns text into records and that CsvLine writes records ReadCsv reads back
 * unchanged. Each input is paired with the exact records expected from it, and misplaced quotes
 * must throw ECsvMalformed naming the row. The cases cover CR LF, a lone CR, blank lines, quoted
 * commas, doubled quotes, a leading byte-order mark, NUL bytes and empty text.
 */
#include <gtest/gtest.h>

#include "kf/csv.h"

namespace kf {
namespace {

using Records = std::vector<CsvRecord>;

TEST(ReadCsvTest, Rfc4180Text) {
    struct Case {
        const char* name;
        std::string text;
        Records records;
    };
    // Blank lines yield no record at all, whether they end in LF or CR LF, while ",\"\"," yields
    // one record of three empty fields.
    const Case cases[] = {
        {"plain", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"lone CR", "a,b\rc,d", {{"a", "b"}, {"c", "d"}}},
        {"no last line end", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"blank lines", "a\n\n\r\nb\n", {{"a"}, {"b"}}},
        {"comma in quotes", "\"a,b\",c\n", {{"a,b", "c"}}},
        {"doubled quote", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
        {"line breaks in quotes", "\"one\r\ntwo\nthree\",x\r\n", {{"one\r\ntwo\nthree", "x"}}},
        {"empty fields", ",\"\",\n", {{"", "", ""}}},
        {"blanks are kept", " a , b \n", {{" a ", " b "}}},
        {"byte-order mark", "\xEF\xBB\xBFname,url\n", {{"name", "url"}}},
        {"mark only at the start", "a\n\xEF\xBB\xBF\n", {{"a"}, {"\xEF\xBB\xBF"}}},
        {"NUL and high bytes", std::string("a\0b,\xE9\n", 6), {{std::string("a\0b", 3), "\xE9"}}},
        {"empty text", "", {}},
    };
    // The case name goes into the failure message, so a failing entry of the table is identified.
    for (const Case& c : cases) EXPECT_EQ(ReadCsv(c.text), c.records) << c.name;
}

// Rows count text lines from 1. In "a,b\nc,d\ne\"f,g\n" the stray quote is on the third line, so
// the message must contain "in row 3 ". The trailing blank keeps row 1 from matching "in row 12".
TEST(ReadCsvTest, MisplacedQuotesNameTheRow) {
    struct Case {
        std::string text;
        std::size_t row;
    };
    const Case cases[] = {
        {"a,b\n\"never ends,c\n", 2}, {"a,b\nc,d\ne\"f,g\n", 3}, {"\"a\"b,c\n", 1},
        {"a\n\"b\" ,c\n", 2},         {"a\nb, \"c\"\n", 2},
    };
    for (const Case& c : cases) {
        try {
            ReadCsv(c.text);
            // Reached only when ReadCsv returned instead of throwing.
            ADD_FAILURE() << c.text << " was read";
        } catch (const ECsvMalformed& e) {
            EXPECT_NE(e.message().find("in row " + std::to_string(c.row) + " "), std::string::npos)
                << e.message();
        }
    }
}

TEST(CsvLineTest, QuotesEveryFieldAndReadsBack) {
    // Every field is quoted, even an empty one, an inner quote is doubled, and the line ends with
    // CR LF.
    EXPECT_EQ(CsvLine({"a", "", "b\"c"}), "\"a\",\"\",\"b\"\"c\"\r\n");
    const CsvRecord hard = {"comma, here",          "quote \" here", "line\r\nbreak", " blank ", "",
                            std::string("nul\0", 4)};
    // Fields holding a comma, a quote, a CR LF, outer blanks, nothing or a NUL byte must read back
    // as they were, followed by the next record.
    EXPECT_EQ(ReadCsv(CsvLine(hard) + CsvLine({"x"})), (Records{hard, {"x"}}));
}

}  // namespace
}  // namespace kf
