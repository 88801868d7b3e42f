// A table written by the engine opens in an independent generic dBASE viewer: Debian's dbview
// shows its seven fields and the deletion flags (the data bytes stay scrambled).
#include <cstdio>
#include <sstream>

#include "table_fixture.h"

namespace kf::test {
namespace {

std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = ::pclose(p);
    if (rc != 0) out += "\n<exit " + std::to_string(rc) + ">";
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class DbviewTest : public TableTest {
  protected:
    void SetUp() override {
        TableTest::SetUp();
        ASSERT_EQ(std::system("command -v dbview >/dev/null 2>&1"), 0)
            << "dbview is missing: `make test` installs it (Debian package dbview)";
    }
};

TEST_F(DbviewTest, ShowsTheSevenFieldsAndTheDeletionFlags) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "hotmail");
    AddAccount(t, "ann", "yahoo");
    AddAccount(t, "bob", "gmail");
    ASSERT_TRUE(t.Go(2));
    ASSERT_TRUE(t.DeleteRec());
    t.SetActive(false);
    const std::string file = dir.file("data.dbf");

    std::vector<std::string> fields = Lines(Shell("dbview -e -o '" + file + "'"));
    ASSERT_EQ(fields.size(), 8u) << Shell("dbview -e -o '" + file + "'");
    const char* names[] = {"Username", "Password", "Service", "Date", "Pw", "Days", "Notes"};
    const char* types[] = {"C", "C", "C", "D", "C", "C", "C"};
    const char* lengths[] = {"30", "20", "30", "8", "20", "3", "200"};
    for (int i = 0; i < 7; ++i) {
        std::istringstream row(fields[static_cast<std::size_t>(i + 1)]);
        std::string name, type, length, decimals;
        row >> name >> type >> length >> decimals;
        EXPECT_EQ(name, names[i]);
        EXPECT_EQ(type, types[i]);
        EXPECT_EQ(length, lengths[i]);
        EXPECT_EQ(decimals, "0");
    }

    std::string info = Shell("dbview -i -o '" + file + "'");
    EXPECT_NE(info.find("Number of recs: 3"), std::string::npos) << info;
    EXPECT_NE(info.find("Header length : 257"), std::string::npos) << info;
    EXPECT_NE(info.find("Record length : 312"), std::string::npos) << info;

    // Browse mode with deleted records: the first character of each line is the flag.
    std::vector<std::string> records = Lines(Shell("dbview -D -b '" + file + "'"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0][0], ' ');
    EXPECT_EQ(records[1][0], '*');
    EXPECT_EQ(records[2][0], ' ');
    // Without -D the deleted record is left out.
    EXPECT_EQ(Lines(Shell("dbview -b '" + file + "'")).size(), 2u);
    // The data is scrambled: the viewer does not see the user names.
    EXPECT_EQ(Shell("dbview -b '" + file + "'").find("joe"), std::string::npos);
}

TEST_F(DbviewTest, UnscrambledTableShowsItsData) {
    TTzDbf t("plain");
    SetUpAccountTable(t, "plain.dbf");
    t.SetActive(true);
    AddAccount(t, "joe", "hotmail", "12/31/2001");
    t.SetActive(false);
    std::vector<std::string> records =
        Lines(Shell("dbview -b -t -d '|' '" + dir.file("plain.dbf") + "'"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], "joe||hotmail|20011231||||");
}

}  // namespace
}  // namespace kf::test
