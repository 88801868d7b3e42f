// Corrupt files are engine errors with the engine's codes, never a crash or an out-of-bounds
// read, and a failed open leaves the file exactly as it was.
#include <random>

#include "table_fixture.h"

namespace kf::test {
namespace {

class CorruptTest : public TableTest {
  protected:
    void SetUp() override {
        TableTest::SetUp();
        dbf::SetErrorTrapping(false);
        EXPECT_TRUE(dbf::CreateTable(dir.file("good.dbf"), TTzDbf::ParseDbfFields(kAccountFields)));
        good = Bytes("good.dbf");
    }

    // Writes the bytes, opens them, expects the failure, and checks the file is unchanged.
    void ExpectOpenFails(const std::string& bytes, int code, const std::string& text = {}) {
        std::string name = dir.file("bad.dbf");
        WriteFileBytes(name, bytes);
        EXPECT_EQ(dbf::Use(name + " EXCLUSIVE", true), 0);
        EXPECT_EQ(dbf::LastError(), code) << dbf::LastErrorText();
        if (!text.empty()) {
            EXPECT_EQ(dbf::LastErrorText(), text);
        }
        EXPECT_EQ(ReadFileBytes(name), bytes);
        // Nothing stays open: the file can be opened exclusively by someone else.
        EXPECT_EQ(TablePeer::OpenTables(), 0);
    }

    static void Put16(std::string& s, std::size_t at, unsigned v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>(v >> 8);
    }

    std::string good;
};

TEST_F(CorruptTest, TruncatedProlog) {
    ExpectOpenFails("", 210,
                    dir.file("bad.dbf") +
                        " is not a dBASE database. (Prolog is less than 32 bytes) [USE/OpenDBF]");
    ExpectOpenFails(good.substr(0, 31), 210);
}

TEST_F(CorruptTest, InvalidVersionBytes) {
    for (int v : {0x00, 0x01, 0x04, 0x05, 0x30, 0xF5, 0xFF}) {
        std::string f = good;
        f[0] = static_cast<char>(v);
        ExpectOpenFails(
            f, 210,
            dir.file("bad.dbf") + " is not a dBASE database.(Invalid version byte)+ [USE/OpenDBF]");
    }
}

TEST_F(CorruptTest, DescriptorsPastTheEnd) {
    ExpectOpenFails(good.substr(0, 100), 100,
                    "Error reading " + dir.file("bad.dbf") + " [Use/OpenDbf]");
    std::string f = good;
    Put16(f, 8, 32 * 100 + 33);
    ExpectOpenFails(f, 100);
}

TEST_F(CorruptTest, FieldCountOutOfRange) {
    for (unsigned headerLength : {0u, 31u, 32u, 63u, 32u * 256 + 33}) {
        std::string f = good;
        Put16(f, 8, headerLength);
        if (headerLength > f.size()) f.resize(headerLength + 1, '\0');
        ExpectOpenFails(
            f, 210,
            "bad.dbf is not a dBASE database. (Number of fields is out of range) [Use/OpenDbf]");
    }
    // A terminator in place of the first descriptor.
    std::string f = good;
    f[32] = 0x0D;
    ExpectOpenFails(f, 210);
}

TEST_F(CorruptTest, RecordLengthZeroOrShorterThanTheFields) {
    std::string f = good;
    Put16(f, 10, 0);
    ExpectOpenFails(
        f, 210,
        dir.file("bad.dbf") + " is not a dBASE database. (Record length is zero) [USE/OpenDBF]");
    Put16(f, 10, 311);
    ExpectOpenFails(
        f, 210,
        dir.file("bad.dbf") +
            " is not a dBASE database. (Record length is less than its fields) [USE/OpenDBF]");
    // A field length that overruns the record.
    f = good;
    f[32 + 32 * 6 + 16] = static_cast<char>(255);
    ExpectOpenFails(f, 210);
}

TEST_F(CorruptTest, HeaderShorterThanItsDescriptors) {
    std::string f = good;
    Put16(f, 8, 32 * 7 + 32);  // seven descriptors, no room for the terminator
    ExpectOpenFails(f, 210,
                    dir.file("bad.dbf") +
                        " is not a dBASE database. (Header is shorter than its field descriptors) "
                        "[USE/OpenDBF]");
}

TEST_F(CorruptTest, InvalidFieldType) {
    std::string f = good;
    f[32 + 32 * 2 + 11] = 'Q';
    ExpectOpenFails(f, 211,
                    "Field: SERVICE [Q] in " + dir.file("bad.dbf") + " is not a valid field type");
}

TEST_F(CorruptTest, NotARegularFile) {
    std::filesystem::create_directory(dir.path() / "folder.dbf");
    EXPECT_EQ(dbf::Use(dir.file("folder.dbf"), true), 0);
    EXPECT_EQ(dbf::LastError(), 5);
    EXPECT_EQ(dbf::LastErrorText(), "Failure to open " + dir.file("folder.dbf") + " [USE/OpenDbf]");
}

TEST_F(CorruptTest, PaddedHeaderAfterTheTerminatorIsAccepted) {
    // Some writers leave bytes between the terminator and the first record.
    std::string f = good;
    f.insert(257, std::string(263, '\0'));
    Put16(f, 8, 257 + 263);
    WriteFileBytes(dir.file("pad.dbf"), f);
    int n = dbf::Use(dir.file("pad.dbf"), true);
    ASSERT_NE(n, 0) << dbf::LastErrorText();
    EXPECT_EQ(dbf::Area(n)->fields.size(), 7u);
}

TEST_F(CorruptTest, OddFieldsReadWithoutOverrunning) {
    // D, L and N fields of unusual lengths, a zero-length C field and a record longer than its
    // fields: reads and writes stay inside the record.
    std::string f(32 + 32 * 5 + 1, '\0');
    f[0] = 3;
    Put16(f, 8, static_cast<unsigned>(f.size()));
    Put16(f, 10, 1 + 3 + 0 + 2 + 30 + 1 + 7);
    const char* names[] = {"D", "C", "L", "N", "M"};
    const char types[] = {'D', 'C', 'L', 'N', 'M'};
    const int lengths[] = {3, 0, 2, 30, 1};
    for (int i = 0; i < 5; ++i) {
        f[32 + 32 * i] = names[i][0];
        f[32 + 32 * i + 11] = types[i];
        f[32 + 32 * i + 16] = static_cast<char>(lengths[i]);
    }
    f.back() = 0x0D;
    f[4] = 1;
    f += std::string(" ") + "202" + "T " + std::string(29, ' ') + "9" + "7" + "xxxxxxx";
    WriteFileBytes(dir.file("odd.dbf"), f);
    TTzDbf t("odd");
    t.SetDbfFileName(dir.file("odd.dbf"));
    t.SetActive(true);
    ASSERT_TRUE(t.Active()) << dbf::LastErrorText();
    EXPECT_EQ(t.RecCount(), 1);
    std::string text;
    EXPECT_TRUE(t.GetDField("d", text));
    EXPECT_TRUE(t.GetCField("c", text));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(t.SetDField("d", "12/31/2001"));
    ASSERT_TRUE(t.SetCField("c", "abc"));
    ASSERT_TRUE(t.Replace());
    t.SetActive(false);
    std::string g = Bytes("odd.dbf");
    ASSERT_EQ(g.size(), f.size());
    EXPECT_EQ(g.substr(f.size() - 44, 4), " 200");  // the date's first 3 digits
    EXPECT_EQ(g.substr(g.size() - 7), "xxxxxxx");   // bytes past the fields untouched
}

// With the count taken from the prolog (the component's default), records the prolog claims
// but the file lacks are short reads, and the read cache keeps no room for them.
TEST_F(CorruptTest, PrologClaimingBillionsOfRecords) {
    {
        TTzDbf t("misdatos");
        OpenProgramTable(t, "good.dbf");
        for (int i = 0; i < 3; ++i) AddAccount(t, "user" + std::to_string(i), "svc");
    }
    std::string f = Bytes("good.dbf");
    f.replace(4, 4, "\xF0\xFF\xFF\xFF");
    WriteFileBytes(dir.file("claims.dbf"), f);
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        TTzDbf t("claims");
        t.SetDbfFileName(dir.file("claims.dbf"));
        t.SetExclusive(exclusive);
        t.SetActive(true);
        ASSERT_TRUE(t.Active());
        EXPECT_EQ(t.RecCount(), 0xFFFFFFF0);
        EXPECT_TRUE(t.Go(3));
        EXPECT_FALSE(t.Go(4));
        EXPECT_EQ(dbf::LastError(), 213);
        EXPECT_FALSE(t.GoBottom());
        EXPECT_EQ(dbf::LastError(), 213);
        EXPECT_EQ(dbf::LastErrorText(), "File:  " + dir.file("claims.dbf") + "  [GetDbfRecord]");
        EXPECT_LE(TablePeer::AreaOf(t).cacheRuns.size(), 1u);
    }
}

TEST_F(CorruptTest, RandomDamageNeverCrashes) {
    // A table with records, then many damaged copies: each either fails to open or can be
    // walked from top to bottom and back with every field read.
    {
        TTzDbf t("misdatos");
        OpenProgramTable(t, "good.dbf");
        for (int i = 0; i < 5; ++i) AddAccount(t, "user" + std::to_string(i), "svc");
        ASSERT_TRUE(t.Go(2));
        ASSERT_TRUE(t.DeleteRec());
    }
    good = Bytes("good.dbf");
    std::mt19937 rng(12345);
    for (int round = 0; round < 400; ++round) {
        std::string f = good;
        int damage = 1 + static_cast<int>(rng() % 4);
        for (int d = 0; d < damage; ++d) {
            std::size_t at = rng() % 300;  // mostly the header
            f[at] = static_cast<char>(rng());
        }
        if (round % 5 == 0) f.resize(rng() % f.size());
        WriteFileBytes(dir.file("fuzz.dbf"), f);
        TTzDbf t("fuzz");
        t.SetDbfFileName(dir.file("fuzz.dbf"));
        t.SetAutoFixRecCount(round % 2 == 0);
        t.SetCreateIfNotFound(false);
        t.SetActive(true);
        if (!t.Active()) {
            EXPECT_NE(dbf::LastError(), 0);
            EXPECT_EQ(ReadFileBytes(dir.file("fuzz.dbf")), f);
            continue;
        }
        int fields = t.FieldCount();
        // A failed read leaves the position as it was: stop at the first one.
        for (bool ok = t.GoTop(); ok && !t.Eof(); ok = t.Skip()) {
            for (int i = 1; i <= fields; ++i) {
                std::string text;
                double v;
                bool b;
                t.GetCField(t.Field(i), text);
                t.GetDField(t.Field(i), text);
                t.GetNField(t.Field(i), v);
                t.GetLField(t.Field(i), b);
            }
        }
        t.GoBottom();
        t.Skip(-1);
    }
}

}  // namespace
}  // namespace kf::test
