// The table component TTzDbf on real files.
#include <filesystem>
#include <string>

#include "table_fixture.h"

namespace kf::test {
namespace {

class ComponentTest : public TableTest {};

// Counts the widget notifications.
struct CountingLink : TDataLink {
    int moved = 0;
    int changed = 0;
    void RecordMoved() override { ++moved; }
    void FieldsChanged() override { ++changed; }
};

TEST_F(ComponentTest, OpensByCreatingTheProgramTable) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    EXPECT_EQ(Bytes().size(), 258u);
    EXPECT_EQ(TablePeer::AreaOf(t).alias, "MISDATOS");
    EXPECT_EQ(t.RecCount(), 0);
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.Bof());
    ASSERT_EQ(t.Fields().size(), 7u);
    EXPECT_EQ(t.Fields()[0].name, "username");
    EXPECT_EQ(t.Fields()[3].type, 'D');
    EXPECT_EQ(t.Fields()[6].length, 200);
    EXPECT_EQ(t.FieldCount(), 7);
    EXPECT_EQ(t.Field(1), "USERNAME");
    EXPECT_EQ(t.FieldLen(2), 20);
    EXPECT_EQ(t.FieldType(4), 'D');
    EXPECT_EQ(t.FieldDec(4), 0);
    EXPECT_EQ(t.FieldAddress(1), t.Fields()[0].slot);
    // The blank image of an empty table.
    EXPECT_EQ(t.GetCField("username"), std::string(30, ' '));
    EXPECT_EQ(t.GetDField("date"), "  /  /    ");
    EXPECT_TRUE(t.GoTop());
    EXPECT_EQ(t.GetCField("notes"), std::string(200, ' '));
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ComponentTest, AliasWithoutAComponentNameIsTheFileName) {
    TTzDbf t;
    SetUpAccountTable(t, "accounts");
    t.SetActive(true);
    ASSERT_TRUE(t.Active());
    EXPECT_EQ(TablePeer::AreaOf(t).alias, "ACCOUNTS");
    EXPECT_EQ(TablePeer::AreaOf(t).fileName, dir.file("accounts.dbf"));  // the extension is added
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "accounts.dbf"));
}

TEST_F(ComponentTest, FieldsReadBackWithPadding) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc");
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(t.GetCField("service"), "abc" + std::string(27, ' '));
    EXPECT_EQ(t.GetCField("SERVICE"), "abc" + std::string(27, ' '));  // names without case
    EXPECT_EQ(t.GetDField("date"), "03/01/2024");
}

TEST_F(ComponentTest, LongPasswordIsCutToTwentyCharacters) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc");
    ASSERT_TRUE(t.SetCField("password", "0123456789abcdefghijKLMNO"));
    EXPECT_EQ(t.GetCField("password"), "0123456789abcdefghij");
    ASSERT_TRUE(t.Replace());
    ASSERT_TRUE(t.ClearRecord());
    ASSERT_TRUE(t.Go(1));
    EXPECT_EQ(t.GetCField("password"), "0123456789abcdefghij");
}

TEST_F(ComponentTest, DatesAreStoredAsYearMonthDay) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc", "12/31/2001");
    AddAccount(t, "ann", "abc", "  /  /    ");
    AddAccount(t, "bob", "abc", "");
    t.SetActive(false);
    std::string f = Bytes();
    EXPECT_EQ(Plain(f, 1).substr(81, 8), "20011231");
    EXPECT_EQ(Plain(f, 2).substr(81, 8), "        ");
    EXPECT_EQ(Plain(f, 3).substr(81, 8), "        ");

    OpenProgramTable(t);
    ASSERT_TRUE(t.Go(1));
    EXPECT_EQ(t.GetDField("date"), "12/31/2001");
    ASSERT_TRUE(t.Go(2));
    EXPECT_EQ(t.GetDField("date"), "  /  /    ");
    DateLib::SetCentury(false);
    ASSERT_TRUE(t.Go(1));
    EXPECT_EQ(t.GetDField("date"), "12/31/01");
    ASSERT_TRUE(t.ClearRecord());
    EXPECT_EQ(t.GetDField("date"), "  /  /  ");
    ASSERT_TRUE(t.SetDField("date", "12/31/2001 and more"));
    EXPECT_EQ(t.GetDField("date"), "12/31/2001");  // cut to 10 characters
}

TEST_F(ComponentTest, EmptyTableHasNoRecordAndAFreshTableIsBlank) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_EQ(t.RecCount(), 0);
    EXPECT_TRUE(t.GoBottom());
    EXPECT_TRUE(t.Skip());
    EXPECT_TRUE(t.Skip(-1));
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_FALSE(t.Deleted());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ComponentTest, NavigationInPhysicalOrder) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    for (const char* u : {"a", "b", "c", "d"}) AddAccount(t, u, "s");
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_FALSE(t.Bof());
    ASSERT_TRUE(t.Skip(2));
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_EQ(t.GetCField("username")[0], 'c');
    ASSERT_TRUE(t.Skip());
    EXPECT_EQ(t.RecNo(), 4);
    EXPECT_FALSE(t.Eof());
    ASSERT_TRUE(t.Skip());
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 5);                                   // record count + 1
    EXPECT_EQ(t.GetCField("username"), std::string(30, ' '));  // blank image at end of file
    ASSERT_TRUE(t.Skip());
    EXPECT_EQ(t.RecNo(), 5);
    ASSERT_TRUE(t.Skip(-1));
    EXPECT_EQ(t.RecNo(), 4);
    ASSERT_TRUE(t.GoBottom());
    EXPECT_EQ(t.GetCField("username")[0], 'd');
    ASSERT_TRUE(t.Skip(-10));
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.GetCField("username")[0], 'a');
    ASSERT_TRUE(t.Skip());
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_FALSE(t.Bof());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ComponentTest, HiddenDeletedRecordsArePassedOver) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    for (const char* u : {"a", "b", "c", "d", "e"}) AddAccount(t, u, "s");
    for (int n : {1, 3, 5}) {
        ASSERT_TRUE(t.Go(n));
        ASSERT_TRUE(t.DeleteRec());
    }
    t.SetHideDeletedRecs(true);
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(t.RecNo(), 2);
    ASSERT_TRUE(t.Skip());
    EXPECT_EQ(t.RecNo(), 4);
    ASSERT_TRUE(t.Skip());
    EXPECT_TRUE(t.Eof());
    ASSERT_TRUE(t.GoBottom());
    EXPECT_EQ(t.RecNo(), 4);
    ASSERT_TRUE(t.Skip(-1));
    EXPECT_EQ(t.RecNo(), 2);
    ASSERT_TRUE(t.Skip(-1));
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.RecNo(), 2);
    // Go reaches a deleted record all the same.
    ASSERT_TRUE(t.Go(3));
    EXPECT_TRUE(t.Deleted());
    t.SetHideDeletedRecs(false);
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_TRUE(t.Deleted());
    ASSERT_TRUE(t.RecallRec());
    EXPECT_FALSE(t.Deleted());
    ASSERT_TRUE(t.Go(1));
    EXPECT_FALSE(t.Deleted());

    // Every record hidden: end of file.
    for (int n : {1, 2, 4}) {
        ASSERT_TRUE(t.Go(n));
        ASSERT_TRUE(t.DeleteRec());
    }
    t.SetHideDeletedRecs(true);
    ASSERT_TRUE(t.GoTop());
    EXPECT_TRUE(t.Eof());
    ASSERT_TRUE(t.GoBottom());
    EXPECT_TRUE(t.Eof());
}

TEST_F(ComponentTest, DeletionFlagIsWrittenAlone) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc");
    std::string before = Bytes();
    ASSERT_TRUE(t.DeleteRec());
    EXPECT_TRUE(t.Deleted());
    std::string after = Bytes();
    EXPECT_EQ(after[257], '*');
    after[257] = ' ';
    EXPECT_EQ(after, before);
    ASSERT_TRUE(t.RecallRec());
    EXPECT_EQ(Bytes(), before);
}

TEST_F(ComponentTest, GoOutsideTheTableIsAnError) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc");
    EXPECT_FALSE(t.Go(9));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 212);
    EXPECT_EQ(errors[0].text, "Invalid record number = 9 Database \"MISDATOS\" [GO]");
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_FALSE(t.Go(-1));
    EXPECT_EQ(errors.back().text, "Invalid record number = -1 Database \"MISDATOS\" [GO]");
}

TEST_F(ComponentTest, ReplaceNeedsACurrentRecord) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    EXPECT_FALSE(t.Replace());
    EXPECT_EQ(LastReported().code, 212);
    EXPECT_EQ(LastReported().text, "Database \"MISDATOS\" is empty. [REPLACE]");
    AddAccount(t, "joe", "abc");
    ASSERT_TRUE(t.Skip());
    EXPECT_FALSE(t.Replace());
    EXPECT_EQ(LastReported().text, "Database \"MISDATOS\" is at EOF. [REPLACE]");
    EXPECT_FALSE(t.RecallRec());
    EXPECT_EQ(LastReported().code, 1103);
    EXPECT_EQ(LastReported().text, "MISDATOS at EOF [RecallRec]");
    EXPECT_FALSE(t.DeleteRec());
    EXPECT_EQ(LastReported().text, "MISDATOS at EOF [DeleteRec]");
    EXPECT_EQ(t.RecCount(), 1);
}

TEST_F(ComponentTest, AppendAddsTheImageAsTheLastRecord) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc");
    ASSERT_TRUE(t.SetCField("username", "copy"));
    ASSERT_TRUE(t.Append());
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.RecCount(), 2);
    EXPECT_FALSE(t.Eof());
    ASSERT_TRUE(t.Go(2));
    EXPECT_EQ(t.GetCField("username").substr(0, 4), "copy");
    EXPECT_EQ(t.GetCField("service").substr(0, 3), "abc");
    t.SetActive(false);
    EXPECT_EQ(Bytes().size(), 257u + 2 * 312 + 1);
}

TEST_F(ComponentTest, PackOfTheOnlyDeletedRecordLeavesHeaderAndMarker) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc");
    ASSERT_TRUE(t.DeleteRec());
    ASSERT_TRUE(t.Pack());
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_EQ(t.RecCount(), 0);
    EXPECT_TRUE(t.Eof());
    std::string f = Bytes();
    ASSERT_EQ(f.size(), 258u);
    EXPECT_EQ(f[257], 0x1A);
    EXPECT_EQ(U32At(f, 4), 0u);
    t.SetActive(false);
    EXPECT_EQ(Bytes().size(), 258u);
}

TEST_F(ComponentTest, PackKeepsTheLiveRecordsInOrder) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    for (int i = 1; i <= 9; ++i) AddAccount(t, "user" + std::to_string(i), "s");
    std::string before = Bytes();
    for (int n : {3, 4, 8}) {
        ASSERT_TRUE(t.Go(n));
        ASSERT_TRUE(t.DeleteRec());
    }
    ASSERT_TRUE(t.Pack());
    EXPECT_EQ(t.RecCount(), 6);
    EXPECT_EQ(t.RecNo(), 1);
    std::string f = Bytes();
    ASSERT_EQ(f.size(), 257u + 6 * 312 + 1);
    EXPECT_EQ(U32At(f, 4), 6u);
    EXPECT_EQ(f.back(), 0x1A);
    // Records before the first deleted one are untouched; the others moved up unchanged.
    int expected[] = {1, 2, 5, 6, 7, 9};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.substr(257 + 312 * i, 312), before.substr(257 + 312 * (expected[i] - 1), 312));
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(t.Go(i + 1));
        EXPECT_EQ(Trimmed(t.GetCField("username")), "user" + std::to_string(expected[i]));
    }
}

TEST_F(ComponentTest, ReadsFollowTheTablesOwnWrites) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    for (int i = 1; i <= 120; ++i) AddAccount(t, "u" + std::to_string(i), "s");
    auto walk = [&] {
        std::vector<std::string> names;
        for (t.GoTop(); !t.Eof(); t.Skip()) names.push_back(Trimmed(t.GetCField("username")));
        return names;
    };
    ASSERT_EQ(walk().size(), 120u);
    ASSERT_TRUE(t.Go(3));
    ASSERT_TRUE(t.SetCField("username", "changed"));
    ASSERT_TRUE(t.Replace());
    ASSERT_TRUE(t.Go(4));
    ASSERT_TRUE(t.DeleteRec());
    AddAccount(t, "u121", "s");
    std::vector<std::string> names = walk();
    ASSERT_EQ(names.size(), 121u);
    EXPECT_EQ(names[2], "changed");
    EXPECT_EQ(names[120], "u121");
    ASSERT_TRUE(t.Go(4));
    EXPECT_TRUE(t.Deleted());
    // Backwards, and jumping about.
    ASSERT_TRUE(t.GoBottom());
    for (int n = 121; n > 1; --n) ASSERT_TRUE(t.Skip(-1));
    EXPECT_EQ(t.RecNo(), 1);
    for (int n : {100, 7, 55, 3, 120}) {
        ASSERT_TRUE(t.Go(n));
        EXPECT_EQ(Trimmed(t.GetCField("username")), n == 3 ? "changed" : "u" + std::to_string(n));
    }
    // What is on disk agrees.
    t.SetActive(false);
    EXPECT_EQ(Plain(Bytes(), 3).substr(1, 7), "changed");
    EXPECT_EQ(Bytes()[257 + 3 * 312], '*');
}

TEST_F(ComponentTest, PackWithOneHookFollowsTheHooks) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    for (int i = 1; i <= 3; ++i) AddAccount(t, "u" + std::to_string(i), "s");
    ASSERT_TRUE(t.Go(1));
    ASSERT_TRUE(t.DeleteRec());
    std::string stored = Bytes().substr(257 + 2 * 312, 312);
    // Only the scrambling hook: records are read as stored and scrambled once more when moved.
    ASSERT_TRUE(t.SetEncrypt(EncryptProc, nullptr));
    ASSERT_TRUE(t.Pack());
    std::vector<std::uint8_t> twice(stored.begin(), stored.end());
    EncryptProc(twice.data() + 1, 311);
    std::string f = Bytes();
    EXPECT_EQ(f.substr(257 + 312, 312), std::string(twice.begin(), twice.end()));
}

TEST_F(ComponentTest, PackWithNothingDeletedChangesNothing) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    for (int i = 1; i <= 3; ++i) AddAccount(t, "u" + std::to_string(i), "s");
    t.SetActive(false);
    std::string before = Bytes();
    OpenProgramTable(t);
    ASSERT_TRUE(t.Pack());
    t.SetActive(false);
    EXPECT_EQ(Bytes(), before);
}

TEST_F(ComponentTest, PackAsksFirstWhenConfirmationIsOn) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc");
    ASSERT_TRUE(t.DeleteRec());
    dbf::Config().confirmPack = true;
    boxAnswer = false;
    EXPECT_FALSE(t.Pack());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "PACK " + dir.file("data.dbf"));
    EXPECT_EQ(t.RecCount(), 1);
    boxAnswer = true;
    EXPECT_TRUE(t.Pack());
    EXPECT_EQ(t.RecCount(), 0);
}

// The packed table takes the place of the file: its permissions stay, a name that is a link
// stays a link to it, and the table goes on in it.
TEST_F(ComponentTest, PackReplacesTheFileTheNameLeadsTo) {
    namespace fs = std::filesystem;
    for (const std::string name : {"data.dbf", "link.dbf"}) {
        SCOPED_TRACE(name);
        TTzDbf t("misdatos");
        OpenProgramTable(t);
        for (int i = 1; i <= 3; ++i) AddAccount(t, "u" + std::to_string(i), "s");
        ASSERT_TRUE(t.Go(2));
        ASSERT_TRUE(t.DeleteRec());
        t.SetActive(false);
        fs::permissions(dir.path() / "data.dbf",
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        if (name == "link.dbf") fs::create_symlink(dir.path() / "data.dbf", dir.path() / name);
        OpenProgramTable(t, name);
        ASSERT_TRUE(t.Pack());
        AddAccount(t, "u4", "s");
        t.SetActive(false);
        EXPECT_EQ(fs::status(dir.path() / "data.dbf").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(fs::is_symlink(dir.path() / name), name == "link.dbf");
        const std::string f = Bytes();
        ASSERT_EQ(f.size(), 257u + 3 * 312 + 1);
        EXPECT_EQ(Trimmed(Plain(f, 3).substr(1, 30)), "u4");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                  name == "link.dbf" ? 2 : 1);
        fs::remove(dir.path() / name);
        fs::remove(dir.path() / "data.dbf");
    }
}

TEST_F(ComponentTest, FieldLookupErrors) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc");
    std::vector<std::uint8_t> image = TablePeer::AreaOf(t).image;
    std::string text = "unchanged";
    EXPECT_FALSE(t.GetCField("nosuch", text));
    EXPECT_EQ(text, "unchanged");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 220);
    EXPECT_EQ(errors[0].text, "Field 'nosuch' not in 'MISDATOS'");
    EXPECT_FALSE(t.SetCField("date", "x"));
    EXPECT_EQ(errors.back().code, 220);
    EXPECT_EQ(errors.back().text,
              "'SetCField()' expects field 'date' to be of type:\r\n'character'.'date' actually "
              "is: 'Date'");
    EXPECT_FALSE(t.SetDField("notes", "01/01/2001"));
    EXPECT_EQ(errors.back().text,
              "'SetDField()' expects field 'notes' to be of type:\r\n'date'.'notes' actually is: "
              "'Character'");
    EXPECT_FALSE(t.GetDField("username", text));
    EXPECT_FALSE(t.SetDField("nosuch", "01/01/2001"));
    EXPECT_EQ(TablePeer::AreaOf(t).image, image);
}

TEST_F(ComponentTest, OtherFieldTypesAndTheirTypeNames) {
    std::string name = dir.file("types.dbf");
    ASSERT_TRUE(dbf::CreateTable(name, {{"n", 'N', 6, 0},
                                        {"r", 'N', 8, 2},
                                        {"f", 'F', 9, 3},
                                        {"ok", 'L', 1, 0},
                                        {"m", 'M', 10, 0}}));
    TTzDbf t("types");
    t.SetDbfFileName(name);
    t.SetActive(true);
    ASSERT_TRUE(t.Active());
    ASSERT_TRUE(t.ClearRecord());
    ASSERT_TRUE(t.SetNField("n", -123));
    ASSERT_TRUE(t.SetNField("r", 3.14159));
    ASSERT_TRUE(t.SetNField("f", 2.5));
    ASSERT_TRUE(t.SetLField("ok", true));
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.SetNField("n", 12345678));  // too wide for 6 digits
    ASSERT_TRUE(t.Append());
    t.SetActive(false);
    std::string f = Bytes("types.dbf");
    std::size_t header = 32 * 5 + 33;
    EXPECT_EQ(f.substr(header, 35), "   -123    3.14    2.500T          ");
    EXPECT_EQ(f.substr(header + 35 + 1, 6), "******");
    t.SetActive(true);
    double v = 0;
    bool b = false;
    ASSERT_TRUE(t.GetNField("n", v));
    EXPECT_EQ(v, -123);
    ASSERT_TRUE(t.GetNField("r", v));
    EXPECT_NEAR(v, 3.14, 1e-9);
    ASSERT_TRUE(t.GetNField("f", v));
    EXPECT_NEAR(v, 2.5, 1e-9);
    ASSERT_TRUE(t.GetLField("ok", b));
    EXPECT_TRUE(b);
    std::string text;
    EXPECT_FALSE(t.GetCField("n", text));
    EXPECT_EQ(errors.back().text,
              "'GetCField()' expects field 'n' to be of type:\r\n'character'.'n' actually is: "
              "'Numeric, width: 6 decimals: 0'");
    EXPECT_FALSE(t.GetCField("ok", text));
    EXPECT_NE(errors.back().text.find("actually is: 'Logical'"), std::string::npos);
    EXPECT_FALSE(t.GetCField("m", text));
    EXPECT_NE(errors.back().text.find("actually is: 'Memo'"), std::string::npos);
    EXPECT_FALSE(t.GetDField("r", text));
    EXPECT_NE(errors.back().text.find("actually is: 'Numeric, width: 8 decimals: 2'"),
              std::string::npos);
    EXPECT_FALSE(t.SetNField("ok", 1));
    EXPECT_NE(errors.back().text.find("type:\r\n'numeric, without decimals'"), std::string::npos);
    EXPECT_FALSE(t.SetLField("n", true));
    EXPECT_NE(errors.back().text.find("type:\r\n'logical'"), std::string::npos);
}

TEST_F(ComponentTest, DbfFieldsParsingRules) {
    auto descriptors = TTzDbf::ParseDbfFields(
        {" a , c , 5 , 0 ", "skip, X, 3, 0", "b,N,10,2", "no commas here", "c, C, 3, 0"});
    ASSERT_EQ(descriptors.size(), 2u);
    EXPECT_EQ(descriptors[0].name, "a");
    EXPECT_EQ(descriptors[0].type, 'C');
    EXPECT_EQ(descriptors[0].length, 5);
    EXPECT_EQ(descriptors[1].name, "b");
    EXPECT_EQ(descriptors[1].decimals, 2);
    EXPECT_EQ(TTzDbf::ParseDbfFields({"a, C, 5, 0, extra", "b, C, 5, 0"}).size(), 0u);
    for (const char* bad :
         {"a, Q, 5, 0", "a, C, 255, 0", "a, N, 20, 0", "a, N, 19, 16", "a, N, 5, 4", "a, C, x, 0"})
        EXPECT_THROW(TTzDbf::ParseDbfFields({bad}), ERangeError) << bad;
    EXPECT_NO_THROW(TTzDbf::ParseDbfFields({"a, C, 254, 0", "b, N, 19, 15", "c, N, 5, 3"}));

    TTzDbf t("x");
    t.SetDbfFields({"a, C, 255, 0"});
    t.SetDbfFileName(dir.file("x.dbf"));
    try {
        t.SetActive(true);
        FAIL();
    } catch (const ERangeError& e) {
        EXPECT_STREQ(e.what(), "Range check error");
    }
    EXPECT_FALSE(t.Active());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.dbf"));
}

TEST_F(ComponentTest, MissingFileWithoutCreateIfNotFoundFailsToOpen) {
    TTzDbf t("misdatos");
    SetUpAccountTable(t);
    t.SetCreateIfNotFound(false);
    t.SetActive(true);
    EXPECT_FALSE(t.Active());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 2);
    EXPECT_EQ(errors[0].text, "Failure to open " + dir.file("data.dbf") + " [USE/OpenDbf]");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data.dbf"));
}

TEST_F(ComponentTest, FailedCreationIsReportedAtMessageLevelTwo) {
    TTzDbf t("misdatos");
    SetUpAccountTable(t, "missing/data.dbf");
    t.SetActive(true);
    EXPECT_FALSE(t.Active());
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(errors.size(), 1u);  // creation ran with trapping off: only the open reports
    EXPECT_EQ(errors[0].code, 3);
    t.SetMessageLevel(2);
    t.SetActive(true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not create '" + dir.file("missing/data.dbf") + "'");
}

TEST_F(ComponentTest, SettingTheFileNameReopens) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc");
    t.SetDbfFileName(dir.file("other.dbf"));
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "other.dbf"));
    t.SetDbfFileName(dir.file("data.dbf"));
    EXPECT_EQ(t.RecCount(), 1);
}

TEST_F(ComponentTest, ClosedComponentReportsDatabaseNotOpen) {
    TTzDbf t("misdatos");
    EXPECT_FALSE(t.GoTop());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 1103);
    EXPECT_EQ(errors[0].text, "Database is not open [GoTop]");
    t.RecCount();
    EXPECT_EQ(errors.back().text, "Database is not open [RecCount]");
    t.GetCField("pw");
    EXPECT_EQ(errors.back().text, "Database is not open [GetCField]");
    t.SetEncrypt(EncryptProc, DecryptProc);
    EXPECT_EQ(errors.back().text, "Database is not open [SetEncrypt]");
    t.Pack();
    EXPECT_EQ(errors.back().text, "Database is not open [Pack]");
    EXPECT_EQ(errors.size(), 5u);
}

TEST_F(ComponentTest, ThirtyThreeTablesOpenAtOnceEachUnderItsOwnAlias) {
    std::vector<std::unique_ptr<TTzDbf>> tables;
    for (int i = 0; i < 33; ++i) {
        auto t = std::make_unique<TTzDbf>("t" + std::to_string(i));
        SetUpAccountTable(*t, "t" + std::to_string(i) + ".dbf");
        t->SetActive(true);
        ASSERT_TRUE(t->Active());
        EXPECT_EQ(TablePeer::AreaOf(*t).number, i + 1);
        tables.push_back(std::move(t));
    }
    TTzDbf extra("extra");
    SetUpAccountTable(extra, "extra.dbf");
    extra.SetActive(true);
    EXPECT_FALSE(extra.Active());
    EXPECT_EQ(LastReported().code, 220);
    EXPECT_EQ(LastReported().text, "No free workarea available [Select(0)]");
    // A freed slot is the lowest free one.
    tables[4]->SetActive(false);
    extra.SetActive(true);
    EXPECT_EQ(TablePeer::AreaOf(extra).number, 5);

    TTzDbf twin("t0");  // same alias as the table in area 1
    SetUpAccountTable(twin, "twin.dbf");
    extra.SetActive(false);
    twin.SetActive(true);
    EXPECT_FALSE(twin.Active());
    EXPECT_EQ(LastReported().code, 220);
    EXPECT_EQ(LastReported().text, "Alias name T0 already in use [USE/OpenDbf]");
    // Each component works on its own area whatever is selected.
    tables[0]->ClearRecord();
    tables[0]->Append();
    EXPECT_EQ(tables[0]->RecCount(), 1);
    EXPECT_EQ(tables[1]->RecCount(), 0);
}

TEST_F(ComponentTest, SecondExclusiveOpenInTheSameProcessIsRefused) {
    TTzDbf first("misdatos");
    OpenProgramTable(first);
    AddAccount(first, "joe", "abc");
    TTzDbf second("other");
    SetUpAccountTable(second);
    second.SetActive(true);
    EXPECT_FALSE(second.Active());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 32);
    EXPECT_EQ(errors[0].text, "Failure to open " + dir.file("data.dbf") + " [USE/OpenDbf]");
    // A shared open of the same file is refused too, and so is the same file by another name.
    second.SetExclusive(false);
    second.SetActive(true);
    EXPECT_FALSE(second.Active());
    EXPECT_EQ(errors.back().code, 32);
    std::filesystem::create_symlink(dir.path() / "data.dbf", dir.path() / "link.dbf");
    second.SetDbfFileName(dir.file("link.dbf"));
    second.SetActive(true);
    EXPECT_FALSE(second.Active());
    // The first keeps working.
    AddAccount(first, "ann", "abc");
    EXPECT_EQ(first.RecCount(), 2);
}

TEST_F(ComponentTest, SharedOpensShareAndExclusiveWaitsForThem) {
    ASSERT_TRUE(dbf::CreateTable(dir.file("data.dbf"), TTzDbf::ParseDbfFields(kAccountFields)));
    // Two shared openers in the same process are one work area too many...
    TTzDbf a("a"), b("b");
    a.SetDbfFileName(dir.file("data.dbf"));
    b.SetDbfFileName(dir.file("data.dbf"));
    a.SetActive(true);
    ASSERT_TRUE(a.Active());
    b.SetActive(true);
    EXPECT_FALSE(b.Active());
    EXPECT_EQ(LastReported().code, 214);
    // ...and shared mode locks records before deleting them.
    ASSERT_TRUE(a.ClearRecord());
    ASSERT_TRUE(a.DoInsert());
    EXPECT_EQ(a.RecCount(), 1);
    EXPECT_FALSE(a.DeleteRec());
    EXPECT_EQ(LastReported().code, 1200);
    EXPECT_EQ(LastReported().text, "Record not locked [DeleteRec]");
    EXPECT_TRUE(a.DoDelete());
    EXPECT_TRUE(a.Deleted());
    EXPECT_TRUE(a.DoRestore());
    EXPECT_FALSE(a.Deleted());
    EXPECT_TRUE(a.DoPost());
    ASSERT_TRUE(a.DoDelete());
    EXPECT_TRUE(a.Pack());  // reopened exclusively for the pack, shared again after
    EXPECT_EQ(a.RecCount(), 0);
}

TEST_F(ComponentTest, WidgetsAreToldAndCanBeSuspended) {
    TTzDbf t("misdatos");
    CountingLink link;
    int dataChanges = 0;
    t.AddLink(&link);
    t.OnDataChange = [&] { ++dataChanges; };
    OpenProgramTable(t);
    EXPECT_EQ(link.moved, 1);  // opened
    ASSERT_TRUE(t.ClearRecord());
    EXPECT_EQ(link.changed, 1);
    ASSERT_TRUE(t.Append());
    EXPECT_EQ(link.moved, 2);
    ASSERT_TRUE(t.SetCField("username", "x"));
    ASSERT_TRUE(t.SetDField("date", "01/01/2020"));
    EXPECT_EQ(link.changed, 3);
    ASSERT_TRUE(t.Replace());
    ASSERT_TRUE(t.GoTop());
    ASSERT_TRUE(t.GoBottom());
    ASSERT_TRUE(t.Go(1));
    EXPECT_EQ(link.moved, 6);
    t.Deleted();
    t.RecNo();
    t.RecCount();
    t.GetCField("username");
    EXPECT_EQ(link.moved, 6);
    EXPECT_EQ(link.changed, 3);
    EXPECT_EQ(dataChanges, 9);

    t.SuspendLinks();
    t.SuspendLinks();
    ASSERT_TRUE(t.GoTop());
    ASSERT_TRUE(t.SetCField("username", "y"));
    t.ResumeLinks();
    EXPECT_EQ(link.moved, 6);
    t.ResumeLinks();
    EXPECT_EQ(link.moved, 7);  // re-reads the current record into the widgets
    EXPECT_EQ(link.changed, 3);
    t.RemoveLink(&link);
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(link.moved, 7);
}

TEST_F(ComponentTest, DeleteCurrentGoesThroughTheDataSet) {
    TTzDbf t("misdatos");
    CountingLink link;
    t.AddLink(&link);
    try {
        t.DeleteCurrent();
        FAIL();
    } catch (const EOmbrelError& e) {
        EXPECT_STREQ(e.what(), "Cannot perform this operation on a closed dataset");
    }
    OpenProgramTable(t);
    try {
        t.DeleteCurrent();
        FAIL();
    } catch (const EOmbrelError& e) {
        EXPECT_STREQ(e.what(), "Cannot perform this operation on an empty dataset");
    }
    AddAccount(t, "a", "s");
    AddAccount(t, "b", "s");
    ASSERT_TRUE(t.Go(1));
    int before = 0;
    t.OnBeforeDelete = [&] { ++before; };
    int moved = link.moved;
    t.DeleteCurrent();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(link.moved, moved + 1);
    EXPECT_TRUE(t.Deleted());
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(Bytes()[257], '*');
    // With hidden deleted records the position moves on to a visible one.
    t.SetHideDeletedRecs(true);
    ASSERT_TRUE(t.Go(2));
    t.DeleteCurrent();
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_TRUE(t.Eof());
}

TEST_F(ComponentTest, DataSetOperations) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    EXPECT_FALSE(t.DoRefresh());
    for (const char* u : {"a", "b", "c"}) AddAccount(t, u, "s");
    EXPECT_TRUE(t.DoFirst());
    EXPECT_EQ(t.RecNo(), 1);
    TTzBookmark bm = t.GetBookmark();
    EXPECT_EQ(bm.recNo, 1);
    EXPECT_EQ(bm.state, 0);
    EXPECT_TRUE(t.DoNext());
    EXPECT_TRUE(t.DoNext());
    EXPECT_FALSE(t.DoNext());
    EXPECT_EQ(t.GetBookmark().state, 2);
    EXPECT_TRUE(t.DoPrior());
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_TRUE(t.DoLast());
    EXPECT_TRUE(t.DoMoveBy(-2));
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_FALSE(t.DoPrior());
    EXPECT_EQ(t.GetBookmark().state, 1);
    EXPECT_EQ(t.SetToBookmark({2, 0}), 0);
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.SetToBookmark({7, 0}), 212);
    EXPECT_TRUE(errors.empty());  // trapping suspended
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.GetRecordCount(), 3);
    ASSERT_TRUE(t.Go(2));
    ASSERT_TRUE(t.SetCField("username", "changed"));
    int updates = 0;
    t.OnUpdateData = [&] { ++updates; };
    EXPECT_TRUE(t.DoPost());
    EXPECT_EQ(updates, 1);
    t.ClearFields();
    EXPECT_TRUE(t.DoRefresh());
    EXPECT_EQ(t.GetCField("username").substr(0, 7), "changed");
    EXPECT_TRUE(t.DoDelete());
    EXPECT_TRUE(t.IsDeleted());
    EXPECT_TRUE(t.DoRestore());
    EXPECT_FALSE(t.IsDeleted());
    t.ClearFields();
    EXPECT_TRUE(t.DoInsert());
    EXPECT_EQ(t.RecCount(), 4);
    EXPECT_EQ(t.BookmarkSize(), 4);
    EXPECT_EQ(t.GetMemo(1), "");
}

TEST_F(ComponentTest, ScramblerIsInstalledPerTable) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc");
    t.SetActive(false);
    // Reopened: the first record is read before the hooks are installed and stays scrambled.
    SetUpAccountTable(t);
    t.SetActive(true);
    EXPECT_NE(t.GetCField("username").substr(0, 3), "joe");
    ASSERT_TRUE(t.SetEncrypt(EncryptProc, DecryptProc));
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(t.GetCField("username").substr(0, 3), "joe");
    // The hooks go with the table when it is closed.
    t.SetActive(false);
    t.SetActive(true);
    EXPECT_EQ(TablePeer::AreaOf(t).decrypt, nullptr);
}

}  // namespace
}  // namespace kf::test
