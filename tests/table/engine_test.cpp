// The bytes of the table file and the engine's low-level record input and output.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "table_fixture.h"

namespace kf::test {
namespace {

using dbf::FieldDescriptor;

std::vector<FieldDescriptor> ProgramDescriptors() {
    return TTzDbf::ParseDbfFields(kAccountFields);
}

class EngineTest : public TableTest {
  protected:
    using Area = TablePeer::Area;

    // Opens a file through USE with the program's settings; returns the work area.
    Area* UseFile(const std::string& name, bool autoFix = true,
                  const std::string& options = " EXCLUSIVE") {
        int n = dbf::Use(dir.file(name) + options, autoFix);
        return n ? dbf::Area(n) : nullptr;
    }
    // Creates "data.dbf" with the program's fields and opens it; null when either fails.
    Area* NewProgramTable() {
        if (!dbf::CreateTable(dir.file("data.dbf"), ProgramDescriptors())) return nullptr;
        return UseFile("data.dbf");
    }
};

TEST_F(EngineTest, FreshSevenFieldTableIsHeaderAndEndMarker) {
    ASSERT_TRUE(dbf::CreateTable(dir.file("data.dbf"), ProgramDescriptors()));
    std::string f = Bytes();
    ASSERT_EQ(f.size(), 258u);
    EXPECT_EQ(f[0], 3);
    EXPECT_EQ(f[1], 124);  // 2024 - 1900
    EXPECT_EQ(f[2], 3);
    EXPECT_EQ(f[3], 15);
    EXPECT_EQ(U32At(f, 4), 0u);
    EXPECT_EQ(U16At(f, 8), 257u);
    EXPECT_EQ(U16At(f, 10), 312u);
    EXPECT_EQ(f.substr(12, 20), std::string(20, '\0'));
    const char* names[] = {"USERNAME", "PASSWORD", "SERVICE", "DATE", "PW", "DAYS", "NOTES"};
    const char types[] = {'C', 'C', 'C', 'D', 'C', 'C', 'C'};
    const int lengths[] = {30, 20, 30, 8, 20, 3, 200};
    for (int i = 0; i < 7; ++i) {
        std::string d = f.substr(32 + 32 * i, 32);
        std::string name = names[i];
        EXPECT_EQ(d.substr(0, 11), name + std::string(11 - name.size(), '\0'));
        EXPECT_EQ(d[11], types[i]);
        EXPECT_EQ(d.substr(12, 4), std::string(4, '\0'));
        EXPECT_EQ(static_cast<std::uint8_t>(d[16]), lengths[i]);
        EXPECT_EQ(d[17], 0);
        EXPECT_EQ(d.substr(18), std::string(14, '\0'));
    }
    EXPECT_EQ(f[256], 0x0D);
    EXPECT_EQ(f[257], 0x1A);
}

TEST_F(EngineTest, ThreeAppendsAndACloseStampCountAndDate) {
    ASSERT_TRUE(dbf::CreateTable(dir.file("data.dbf"), ProgramDescriptors()));
    DateLib::SetTodayForTesting(
        Date{std::chrono::year{2000}, std::chrono::month{1}, std::chrono::day{2}});
    Area* a = UseFile("data.dbf");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->writeState, 1);
    for (int i = 0; i < 3; ++i) {
        dbf::BlankImage(*a);
        ASSERT_TRUE(dbf::AppendCmd(*a));
        EXPECT_EQ(a->writeState, 3);
    }
    // The prolog on disk is stale until the header is flushed.
    EXPECT_EQ(U32At(Bytes(), 4), 0u);
    ASSERT_TRUE(dbf::CloseArea(a->number));
    std::string f = Bytes();
    EXPECT_EQ(f.size(), 257u + 3 * 312 + 1);
    EXPECT_EQ(U32At(f, 4), 3u);
    EXPECT_EQ(f[1], 100);  // 2000 is 100
    EXPECT_EQ(f[2], 1);
    EXPECT_EQ(f[3], 2);
    EXPECT_EQ(f.back(), 0x1A);
    EXPECT_TRUE(errors.empty());
}

TEST_F(EngineTest, WriteStatesFollowTheWrites) {
    Area* a = NewProgramTable();
    ASSERT_NE(a, nullptr);
    dbf::BlankImage(*a);
    ASSERT_TRUE(dbf::AppendCmd(*a));
    ASSERT_TRUE(dbf::FlushHeader(*a));
    EXPECT_EQ(a->writeState, 1);
    ASSERT_TRUE(dbf::ReplaceCmd(*a));
    EXPECT_EQ(a->writeState, 2);
    ASSERT_TRUE(dbf::FlushHeader(*a));
    ASSERT_TRUE(dbf::DeleteCmd(*a));
    EXPECT_EQ(a->writeState, 2);
    ASSERT_TRUE(dbf::AppendCmd(*a));
    ASSERT_TRUE(dbf::ReplaceCmd(*a));
    EXPECT_EQ(a->writeState, 3);  // a 3 stays 3
    ASSERT_TRUE(dbf::CloseTable(*a));
    EXPECT_EQ(a->writeState, 0);
}

TEST_F(EngineTest, HeaderIsRewrittenOnlyAfterAWrite) {
    ASSERT_TRUE(dbf::CreateTable(dir.file("data.dbf"), ProgramDescriptors()));
    std::string before = Bytes();
    DateLib::SetTodayForTesting(
        Date{std::chrono::year{2030}, std::chrono::month{6}, std::chrono::day{7}});
    Area* a = UseFile("data.dbf");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(dbf::CloseArea(a->number));
    EXPECT_EQ(Bytes(), before);
}

TEST_F(EngineTest, WriteThroughFlushesTheHeaderOnEveryAppend) {
    ASSERT_TRUE(dbf::CreateTable(dir.file("data.dbf"), ProgramDescriptors()));
    dbf::Config().writeThrough = true;
    Area* a = UseFile("data.dbf");
    ASSERT_NE(a, nullptr);
    dbf::BlankImage(*a);
    ASSERT_TRUE(dbf::AppendCmd(*a));
    std::string f = Bytes();
    EXPECT_EQ(U32At(f, 4), 1u);
    EXPECT_EQ(f.size(), 257u + 312 + 1);
    EXPECT_EQ(a->writeState, 1);
}

TEST_F(EngineTest, CountInPrologIsRepairedFromTheFileSize) {
    Area* a = NewProgramTable();
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 3; ++i) {
        dbf::BlankImage(*a);
        ASSERT_TRUE(dbf::AppendCmd(*a));
    }
    ASSERT_TRUE(dbf::CloseArea(a->number));
    std::string f = Bytes();
    f[4] = 2;                    // the prolog says 2; the body holds 3 and the 0x1A marker
    f += std::string(100, 'x');  // and a partial record
    WriteFileBytes(dir.path() / "data.dbf", f);

    a = UseFile("data.dbf", false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->recCount, 2);
    ASSERT_TRUE(dbf::CloseArea(a->number));
    EXPECT_EQ(Bytes(), f) << "nothing was repaired, so nothing is written";

    a = UseFile("data.dbf", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->recCount, 3);
    ASSERT_TRUE(dbf::CloseArea(a->number));
    // The close brings the repaired count to the header.
    f = Bytes();
    EXPECT_EQ(U32At(f, 4), 3u);
    EXPECT_EQ(f[257 + 3 * 312], 0x1A);
}

// A run killed after an append leaves the count stale; the next run's close repairs it, so
// other dBASE readers see every record.
TEST_F(EngineTest, KilledAppendThenNormalCloseLeavesTheCountOfTheRecordsOnDisk) {
    {
        TTzDbf t("misdatos");
        OpenProgramTable(t);
        AddAccount(t, "first", "demo");
        t.SetActive(false);
    }
    const pid_t child = fork();
    if (child == 0) {
        TTzDbf t("misdatos");
        SetUpAccountTable(t);
        t.SetActive(true);
        t.SetEncrypt(EncryptProc, DecryptProc);
        t.ClearRecord();
        t.SetCField("username", "second");
        t.Append();
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string f = Bytes();
    ASSERT_EQ(f.size(), 257u + 2 * 312) << "the appended record is on disk, over the marker";
    ASSERT_EQ(U32At(f, 4), 1u) << "and the header was never brought up to date";

    TTzDbf t("misdatos");
    OpenProgramTable(t);
    EXPECT_EQ(t.RecCount(), 2);
    t.SetActive(false);
    f = Bytes();
    EXPECT_EQ(U32At(f, 4), (f.size() - 257) / 312);
    EXPECT_EQ(U32At(f, 4), 2u);
    EXPECT_EQ(f.back(), 0x1A);
    EXPECT_TRUE(errors.empty());
}

TEST_F(EngineTest, ShortPrologAndBadVersionFailWithTheirTexts) {
    dbf::SetErrorTrapping(false);
    std::string name = dir.file("short.dbf");
    WriteFileBytes(name, std::string(31, '\x03'));
    EXPECT_EQ(dbf::Use(name, true), 0);
    EXPECT_EQ(dbf::LastError(), 210);
    EXPECT_EQ(dbf::LastErrorText(),
              name + " is not a dBASE database. (Prolog is less than 32 bytes) [USE/OpenDBF]");

    ASSERT_TRUE(dbf::CreateTable(dir.file("bad.dbf"), ProgramDescriptors()));
    std::string f = Bytes("bad.dbf");
    f[0] = 0x05;
    WriteFileBytes(dir.path() / "bad.dbf", f);
    EXPECT_EQ(dbf::Use(dir.file("bad.dbf"), true), 0);
    EXPECT_EQ(dbf::LastError(), 210);
    EXPECT_EQ(
        dbf::LastErrorText(),
        dir.file("bad.dbf") + " is not a dBASE database.(Invalid version byte)+ [USE/OpenDBF]");
    EXPECT_TRUE(errors.empty());  // trapping off: nothing reaches the handler
}

TEST_F(EngineTest, ConfiguredVersionBytesAreAccepted) {
    ASSERT_TRUE(dbf::CreateTable(dir.file("v.dbf"), ProgramDescriptors()));
    std::string f = Bytes("v.dbf");
    f[0] = 0x30;  // low bits 000
    WriteFileBytes(dir.path() / "v.dbf", f);
    dbf::SetErrorTrapping(false);
    EXPECT_EQ(dbf::Use(dir.file("v.dbf"), true), 0);
    dbf::Config().extraVersion2 = 0x30;
    // 0x30 is then read as the dBASE III layout.
    int n = dbf::Use(dir.file("v.dbf"), true);
    EXPECT_NE(n, 0) << dbf::LastErrorText();
}

TEST_F(EngineTest, RecordOfSpacesIsStoredScrambled) {
    Area* a = NewProgramTable();
    ASSERT_NE(a, nullptr);
    a->encrypt = EncryptProc;
    a->decrypt = DecryptProc;
    dbf::BlankImage(*a);
    // The date's blank text is stored as eight spaces: the whole record is spaces.
    ASSERT_TRUE(dbf::AppendCmd(*a));
    EXPECT_EQ(a->record, std::vector<std::uint8_t>(312, ' '));  // plain again after writing
    ASSERT_TRUE(dbf::CloseArea(a->number));
    std::string f = Bytes();
    std::vector<int> r = Offsets(311);
    EXPECT_EQ(f[257], 0x20);  // the flag is never scrambled
    for (int k = 1; k < 312; ++k)
        ASSERT_EQ(static_cast<std::uint8_t>(f[257 + k]), 0x20 + r[k - 1]) << "byte " << k;

    a = UseFile("data.dbf");
    ASSERT_NE(a, nullptr);
    a->decrypt = DecryptProc;
    ASSERT_TRUE(dbf::ReadRecord(*a, 1));
    EXPECT_EQ(a->record, std::vector<std::uint8_t>(312, ' '));
}

TEST_F(EngineTest, RecordReadBeforeTheHooksStaysScrambled) {
    Area* a = NewProgramTable();
    ASSERT_NE(a, nullptr);
    a->encrypt = EncryptProc;
    dbf::BlankImage(*a);
    ASSERT_TRUE(dbf::AppendCmd(*a));
    ASSERT_TRUE(dbf::ReadRecord(*a, 1));
    EXPECT_NE(a->record[1], ' ');
    EXPECT_EQ(a->record[0], ' ');
}

TEST_F(EngineTest, ReadingOutsideTheTableFails) {
    Area* a = NewProgramTable();
    ASSERT_NE(a, nullptr);
    dbf::BlankImage(*a);
    ASSERT_TRUE(dbf::AppendCmd(*a));
    EXPECT_FALSE(dbf::ReadRecord(*a, 2));
    EXPECT_EQ(LastReported().code, 212);
    EXPECT_EQ(LastReported().text,
              "Invalid record number = 2 (" + dir.file("data.dbf") + ")  [GetDbfRecord]");
    EXPECT_EQ(a->recNo, 1);  // unchanged
    EXPECT_FALSE(dbf::ReadRecord(*a, 0));
}

TEST_F(EngineTest, ShortRecordReadIsCode213) {
    ASSERT_TRUE(dbf::CreateTable(dir.file("data.dbf"), ProgramDescriptors()));
    std::string f = Bytes();
    f[4] = 2;  // two records promised, half of one present
    f.pop_back();
    f += std::string(400, ' ');
    WriteFileBytes(dir.path() / "data.dbf", f);
    dbf::SetErrorTrapping(false);
    Area* a = UseFile("data.dbf", false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->recNo, 1);
    EXPECT_TRUE(dbf::ReadRecord(*a, 1));
    EXPECT_FALSE(dbf::ReadRecord(*a, 2));
    EXPECT_EQ(dbf::LastError(), 213);
    EXPECT_EQ(dbf::LastErrorText(), "File:  " + dir.file("data.dbf") + "  [GetDbfRecord]");
    EXPECT_EQ(a->recNo, 1);
}

TEST_F(EngineTest, LongValuesAreCutToTheFieldLength) {
    ASSERT_TRUE(dbf::CreateTable(dir.file("data.dbf"), ProgramDescriptors()));
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    ASSERT_TRUE(t.ClearRecord());
    std::string name35 = "abcdefghijklmnopqrstuvwxyz012345678";
    ASSERT_TRUE(t.SetCField("username", name35));
    ASSERT_TRUE(t.Append());
    t.SetActive(false);
    EXPECT_EQ(Plain(Bytes(), 1).substr(1, 30), name35.substr(0, 30));
}

TEST_F(EngineTest, CreateNormalisesTheFieldList) {
    std::vector<FieldDescriptor> descriptors = {
        {"  name   ", 'c', 5, 3}, {"averyveryverylongname", 'N', 6, 2},
        {"when", 'd', 3, 1},      {"ok", 'L', 9, 0},
        {"memo", 'm', 0, 0},      {"ratio", 'F', 10, 4}};
    ASSERT_TRUE(dbf::CreateTable(dir.file("n.dbf"), descriptors));
    std::string f = Bytes("n.dbf");
    EXPECT_EQ(static_cast<std::uint8_t>(f[0]), 0x83);  // memo variant
    EXPECT_EQ(U16At(f, 8), 32u * 6 + 33);
    EXPECT_EQ(U16At(f, 10), 1u + 5 + 6 + 8 + 1 + 10 + 10);
    auto desc = [&](int i) { return f.substr(32 + 32 * i, 32); };
    EXPECT_EQ(desc(0).substr(0, 5), std::string("NAME") + '\0');
    EXPECT_EQ(desc(0)[17], 0);  // decimals only for N and F
    EXPECT_EQ(desc(1).substr(0, 11), std::string("AVERYVERYV") + '\0');
    EXPECT_EQ(desc(1)[17], 2);
    EXPECT_EQ(desc(2)[11], 'D');
    EXPECT_EQ(desc(2)[16], 8);
    EXPECT_EQ(desc(3)[16], 1);
    EXPECT_EQ(desc(4)[11], 'M');
    EXPECT_EQ(desc(4)[16], 10);
    EXPECT_EQ(desc(5)[17], 4);

    dbf::Config().memoVersion = 0x8B;
    ASSERT_TRUE(dbf::CreateTable(dir.file("n4.dbf"), descriptors));
    EXPECT_EQ(static_cast<std::uint8_t>(Bytes("n4.dbf")[0]), 0x8B);
}

TEST_F(EngineTest, InvalidFieldListsFailAndLeaveTheOldFileAlone) {
    ASSERT_TRUE(dbf::CreateTable(dir.file("data.dbf"), ProgramDescriptors()));
    std::string before = Bytes();
    dbf::SetErrorTrapping(false);
    EXPECT_FALSE(dbf::CreateTable(dir.file("data.dbf"), {{"ok", 'C', 3, 0}, {"   ", 'C', 3, 0}}));
    EXPECT_EQ(dbf::LastError(), 220);
    EXPECT_EQ(dbf::LastErrorText(), "Empty field name [CreateDbf(" + dir.file("data.dbf") + ")]");
    for (const FieldDescriptor& bad :
         {FieldDescriptor{"a", 'X', 3, 0}, FieldDescriptor{"a", 'C', 0, 0},
          FieldDescriptor{"a", 'N', 0, 0}, FieldDescriptor{"a", 'C', 256, 0}}) {
        EXPECT_FALSE(dbf::CreateTable(dir.file("data.dbf"), {bad}));
        EXPECT_EQ(dbf::LastError(), 211);
        EXPECT_EQ(dbf::LastErrorText(), "Invalid dBASE field definition [CreateDBF]");
    }
    EXPECT_FALSE(dbf::CreateTable(dir.file("data.dbf"), {}));
    EXPECT_EQ(dbf::LastError(), 211);
    EXPECT_EQ(Bytes(), before);
    // Nothing is left behind beside it.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

// The scrambling hides nothing from another user who can read the file.
TEST_F(EngineTest, NewTableIsTheOwnersAloneWhateverTheUmask) {
    for (mode_t mask : {022, 0}) {
        SCOPED_TRACE(mask);
        std::filesystem::remove(dir.file("data.dbf"));
        const mode_t old = ::umask(mask);
        {
            TTzDbf t("misdatos");
            OpenProgramTable(t);  // created as the program creates it, when missing
            AddAccount(t, "joe", "demo");
            t.SetActive(false);
        }
        ::umask(old);
        struct stat st {};
        ASSERT_EQ(::stat(dir.file("data.dbf").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Opening and writing an existing table leaves the permissions its owner gave it.
    ::chmod(dir.file("data.dbf").c_str(), 0640);
    {
        TTzDbf t("misdatos");
        OpenProgramTable(t);
        AddAccount(t, "ann", "demo");
        t.SetActive(false);
    }
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("data.dbf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(EngineTest, CreateReplacesAnExistingFileKeepingItsPermissions) {
    WriteFileBytes(dir.path() / "data.dbf", std::string(5000, 'x'));
    ::chmod(dir.file("data.dbf").c_str(), 0640);
    ASSERT_TRUE(dbf::CreateTable(dir.file("data.dbf"), ProgramDescriptors()));
    EXPECT_EQ(Bytes().size(), 258u);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("data.dbf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(EngineTest, CreateInAMissingFolderFails) {
    dbf::SetErrorTrapping(false);
    std::string name = dir.file("no/such/data.dbf");
    EXPECT_FALSE(dbf::CreateTable(name, ProgramDescriptors()));
    EXPECT_EQ(dbf::LastError(), 3);
    EXPECT_EQ(dbf::LastErrorText(), "Error writing " + name + ". [CreateDbf]");
}

TEST_F(EngineTest, CreateDoesNotReplaceATableThatIsOpen) {
    Area* a = NewProgramTable();
    ASSERT_NE(a, nullptr);
    dbf::BlankImage(*a);
    ASSERT_TRUE(dbf::AppendCmd(*a));
    ASSERT_TRUE(dbf::FlushHeader(*a));
    std::string before = Bytes();
    dbf::SetErrorTrapping(false);
    EXPECT_FALSE(dbf::CreateTable(dir.file("data.dbf"), ProgramDescriptors()));
    EXPECT_EQ(dbf::LastError(), 32);
    EXPECT_EQ(Bytes(), before);
}

TEST_F(EngineTest, DbaseTwoTablesAreRead) {
    // Version 2, count 2 at 1, date at 3..5, record length at 6, 16-byte descriptors from 8.
    std::string f(521, '\0');
    f[0] = 2;
    f[1] = 2;
    f[3] = 12;
    f[4] = 31;
    f[5] = 99;
    f[6] = 1 + 4 + 3;
    std::string d1 =
        std::string("NAME") + std::string(7, '\0') + "C" + char(4) + std::string(2, '\0') + char(0);
    std::string d2 =
        std::string("QTY") + std::string(8, '\0') + "N" + char(3) + std::string(2, '\0') + char(0);
    f.replace(8, 16, d1);
    f.replace(24, 16, d2);
    f[40] = 0x0D;
    f += " abcd 12*wxyz345";
    f += '\x1A';
    WriteFileBytes(dir.path() / "old.dbf", f);
    TTzDbf t("old");
    t.SetDbfFileName(dir.file("old.dbf"));
    t.SetCreateIfNotFound(false);
    t.SetActive(true);
    ASSERT_TRUE(t.Active()) << LastReported().text;
    EXPECT_EQ(t.RecCount(), 2);
    EXPECT_EQ(t.FieldCount(), 2);
    EXPECT_EQ(t.Field(2), "QTY");
    EXPECT_EQ(t.GetCField("name"), "abcd");
    double qty = 0;
    ASSERT_TRUE(t.GetNField("qty", qty));
    EXPECT_EQ(qty, 12);
    ASSERT_TRUE(t.Skip());
    EXPECT_TRUE(t.Deleted());
    EXPECT_EQ(t.GetCField("name"), "wxyz");

    // Written back in its own layout: count at 1..2, date at 3..5.
    ASSERT_TRUE(t.SetCField("name", "new"));
    ASSERT_TRUE(t.Replace());
    t.SetActive(false);
    std::string g = Bytes("old.dbf");
    EXPECT_EQ(g.size(), f.size());
    EXPECT_EQ(g[1], 2);
    EXPECT_EQ(g[3], 3);
    EXPECT_EQ(g[4], 15);
    EXPECT_EQ(g[5], 24);
    EXPECT_EQ(g.substr(521 + 8, 8), "*new 345");
}

TEST_F(EngineTest, ShortDbaseTwoFileFails) {
    std::string f(520, '\0');
    f[0] = 2;
    WriteFileBytes(dir.path() / "old.dbf", f);
    dbf::SetErrorTrapping(false);
    EXPECT_EQ(dbf::Use(dir.file("old.dbf"), true), 0);
    EXPECT_EQ(dbf::LastError(), 210);
    EXPECT_EQ(dbf::LastErrorText(),
              dir.file("old.dbf") +
                  " is not a dBASE database.(Header is less than 521 bytes) [Use/OpenDBF]");
    f.resize(600, 'x');
    WriteFileBytes(dir.path() / "old.dbf", f);
    EXPECT_EQ(dbf::Use(dir.file("old.dbf"), true), 0);
    EXPECT_EQ(dbf::LastErrorText(),
              "old.dbf is not a dBASE database.(Number of fields is out of range) [Use/OpenDbf]");
}

TEST_F(EngineTest, RealsRoundTrip) {
    for (double v : {0.0, 1.0, -1.0, 0.5, 123.25, -98765.4321, 1e-30, 1.5e30}) {
        std::uint8_t r[6];
        dbf::DoubleToReal48(v, r);
        EXPECT_NEAR(dbf::Real48ToDouble(r), v, std::abs(v) * 1e-11) << v;
    }
    std::uint8_t one[6];
    dbf::DoubleToReal48(1.0, one);
    EXPECT_EQ(one[0], 129);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(one[i], 0);
}

TEST_F(EngineTest, DateTextsAndStorage) {
    DateLib::SetCentury(true);
    EXPECT_EQ(dbf::DateTextToStorage("12/31/2001"), "20011231");
    EXPECT_EQ(dbf::DateTextToStorage("12/31/01"), "20011231");
    EXPECT_EQ(dbf::DateTextToStorage("12/31/99"), "19991231");
    for (const char* blank : {"", "  /  /  ", "  /  /    ", "  -  -  ", "  -  -    ", "  .  .  ",
                              "  .  .    ", "        ", "          "})
        EXPECT_EQ(dbf::DateTextToStorage(blank), "        ") << '"' << blank << '"';
    EXPECT_EQ(dbf::StorageToDateText("20011231"), "12/31/2001");
    EXPECT_EQ(dbf::StorageToDateText("        "), "  /  /    ");
    DateLib::SetCentury(false);
    EXPECT_EQ(dbf::StorageToDateText("20011231"), "12/31/01");
    EXPECT_EQ(dbf::StorageToDateText("        "), "  /  /  ");
}

}  // namespace
}  // namespace kf::test
