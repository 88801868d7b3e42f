#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "file_size_cap.h"
#include "kf/dbf.h"
#include "table_index_fixture.h"

namespace kf::test {
namespace {

using Records = std::vector<std::int64_t>;

TEST_F(IndexTableTest, ProgramIndexHeaderAndKeys) {
    Add("mail", "bob");
    Add("bank", "ann");
    ASSERT_TRUE(table.IndexOn("service + username", dir.file("index.ndx")));
    NdxCheck c = Check();
    ExpectAccountHeader(c);
    EXPECT_EQ(c.entries, (std::vector<NdxItem>{{Key("bank", "ann"), 2}, {Key("mail", "bob"), 1}}));
    // The build leaves the table on the first record in index order.
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(IndexTableTest, SameServiceByUserNameAndEqualKeysBothPresent) {
    Add("mail", "zed");
    Add("bank", "amy");
    Add("mail", "bob");
    Add("mail", "bob");
    ASSERT_TRUE(table.IndexOn("service + username", dir.file("index.ndx")));
    EXPECT_EQ(Walk(), (Records{2, 3, 4, 1}));
    EXPECT_EQ(WalkBack(), (Records{2, 3, 4, 1}));
    table.GoTop();
    EXPECT_EQ(Current(), "bank/amy");
    table.GoBottom();
    EXPECT_EQ(Current(), "mail/zed");
    EXPECT_EQ(Check().entries.size(), 4u);
}

TEST_F(IndexTableTest, ChangedServiceMovesTheRecord) {
    Add("mail", "ann");
    Add("news", "bob");
    Add("shop", "cid");
    ASSERT_TRUE(table.IndexOn("service + username", dir.file("index.ndx")));
    table.Go(3);
    table.SetCField("service", "bank");
    table.Replace();
    EXPECT_EQ(Walk(), (Records{3, 1, 2}));
    table.Go(3);
    table.SetCField("username", "zzz");
    table.SetCField("service", "zoo");
    table.Replace();
    EXPECT_EQ(Walk(), (Records{1, 2, 3}));
    // Skipping on from the replaced record follows its new place.
    table.Go(1);
    table.SetCField("service", "pub");
    table.Replace();
    table.Skip();
    EXPECT_EQ(table.RecNo(), 3);
    NdxCheck c = Check();
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.entries,
              (std::vector<NdxItem>{
                  {Key("news", "bob"), 2}, {Key("pub", "ann"), 1}, {Key("zoo", "zzz"), 3}}));
}

TEST_F(IndexTableTest, EmptyTableGivesAnIndexWithoutKeys) {
    ASSERT_TRUE(table.IndexOn("service + username", dir.file("index.ndx")));
    NdxCheck c = Check();
    EXPECT_EQ(c.error, "");
    EXPECT_TRUE(c.entries.empty());
    EXPECT_EQ(c.blockCount, 2u);
    table.GoTop();
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.RecNo(), 0);
    Add("mail", "ann");
    EXPECT_EQ(Walk(), (Records{1}));
}

TEST_F(IndexTableTest, DeletedRecordsKeepTheirPlaces) {
    Add("mail", "ann");
    Add("bank", "bob");
    Add("shop", "cid");
    ASSERT_TRUE(table.IndexOn("service + username", dir.file("index.ndx")));
    table.Go(1);
    table.DeleteRec();
    EXPECT_EQ(Walk(), (Records{2, 1, 3}));
    table.Go(1);
    EXPECT_TRUE(table.Deleted());
    table.SetHideDeletedRecs(true);
    EXPECT_EQ(Walk(), (Records{2, 3}));
    EXPECT_EQ(WalkBack(), (Records{2, 3}));
    table.SetHideDeletedRecs(false);
    table.Go(1);
    table.RecallRec();
    EXPECT_EQ(Walk(), (Records{2, 1, 3}));
    EXPECT_EQ(Check().entries.size(), 3u);
}

// What the grids read: every record in index order with its deletion mark, and a record made
// current for a while, with the position and an edit not yet written back afterwards.
TEST_F(IndexTableTest, WidgetsReadTheRecordsInIndexOrderAndKeepThePosition) {
    Add("mail", "ann");
    Add("bank", "bob");
    Add("shop", "cid");
    ASSERT_TRUE(table.IndexOn("service + username", dir.file("index.ndx")));
    table.Go(3);
    table.DeleteRec();
    table.Go(1);
    table.SetCField("username", "pending");
    std::vector<std::pair<std::int64_t, bool>> seen;
    for (const TTzOrderedRecord& r : table.RecordsInOrder()) seen.emplace_back(r.recNo, r.deleted);
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::int64_t, bool>>{{2, false}, {1, false}, {3, true}}));
    {
        TTzRecordView view(table);
        ASSERT_TRUE(view.Load(2));
        EXPECT_EQ(table.RecNo(), 2);
        EXPECT_EQ(Current(), "bank/bob");
        ASSERT_TRUE(view.Load(3));
        EXPECT_TRUE(table.Deleted());
    }
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_FALSE(table.Deleted());
    EXPECT_EQ(Current(), "mail/pending");
    EXPECT_EQ(Walk(), (Records{2, 1, 3}));
    EXPECT_TRUE(errors.empty());
}

// The field a widget shows, and whether there is a record to write its edit to.
TEST_F(IndexTableTest, WidgetsAskForFieldsAndTheCurrentRecord) {
    const std::optional<TTzField> date = table.FieldNamed("DATE");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->name, "date");
    EXPECT_EQ(date->type, 'D');
    EXPECT_EQ(date->length, 8);
    EXPECT_EQ(table.FieldNamed("notes")->length, 200);
    EXPECT_FALSE(table.FieldNamed("nosuch"));
    EXPECT_FALSE(table.OnRecord());  // empty
    Add("mail", "ann");
    EXPECT_TRUE(table.OnRecord());
    table.GoBottom();
    table.Skip();
    EXPECT_FALSE(table.OnRecord());  // end of file
    table.SetActive(false);
    EXPECT_FALSE(table.FieldNamed("date"));
    EXPECT_FALSE(table.OnRecord());
    EXPECT_TRUE(table.RecordsInOrder().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(IndexTableTest, PackRebuildsTheIndex) {
    Add("mail", "ann");
    Add("bank", "bob");
    Add("shop", "cid");
    Add("auto", "dan");
    ASSERT_TRUE(table.IndexOn("service + username", dir.file("index.ndx")));
    table.Go(2);
    table.DeleteRec();
    table.Pack();
    EXPECT_EQ(Walk(), (Records{3, 1, 2}));
    EXPECT_EQ(Check().entries,
              (std::vector<NdxItem>{
                  {Key("auto", "dan"), 3}, {Key("mail", "ann"), 1}, {Key("shop", "cid"), 2}}));
}

// The words at the end of the file name, and the extension added when there is none.
TEST_F(IndexTableTest, FileNameOptions) {
    Add("mail", "bob");
    Add("bank", "ann");
    Add("bank", "ann");
    struct Case {
        const char* name;
        const char* file;
        unsigned unique;
        Records order;
    };
    const Case cases[] = {
        {"plain", "plain.ndx", 0, {2, 3, 1}},
        {"one.idx UNIQUE", "one.idx", 1, {2, 1}},
        {"down descending", "down.ndx", 0, {1, 3, 2}},
        {"all Nocache Soundex", "all.ndx", 0, {2, 3, 1}},
        {"both UNIQUE DESCENDING ", "both.ndx", 1, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(table.IndexOn("service + username", dir.file(c.name)));
        NdxCheck check = Check(c.file);
        EXPECT_EQ(check.error, "");
        EXPECT_EQ(check.unique, c.unique);
        EXPECT_EQ(Walk(), c.order);
    }
    dbf::Config().unique = true;
    ASSERT_TRUE(table.IndexOn("service + username", dir.file("set.ndx")));
    EXPECT_EQ(Check("set.ndx").unique, 1u);
}

TEST_F(IndexTableTest, FailuresReportCodeAndText) {
    Add("mail", "bob");
    ASSERT_TRUE(table.IndexOn("service + username", dir.file("index.ndx")));
    const std::string name = dir.file("x.ndx");
    const std::string suffix = " [MakeIndex(<...>," + name + ")]";
    struct Case {
        std::string expression, file;
        int code;
        std::string text;
    };
    const Case cases[] = {
        {"service", "", 220, "index filename not specified [MakeIndex()]"},
        {"", name, 254, "Neither Expression nor KeyMaker defined" + suffix},
        {"service" + std::string(94, ' '), name, 300,
         "Expression length exceeds 100 bytes" + suffix},
        {"service + nme", name, 254,
         "Key expression error at position 11: 'nme' is not a field of the table" + suffix},
        {"notes", name, 266, "Incorrect key length: Must be 1 to 100." + suffix},
        {"service", dir.file("index.ndx"), 214,
         "File already in use: " + dir.file("index.ndx") + " [MakeIndex(<...>," +
             dir.file("index.ndx") + ")]"},
        {"service", dir.file("data.dbf"), 214,
         "File already in use: " + dir.file("data.dbf") + " [MakeIndex(<...>," +
             dir.file("data.dbf") + ")]"},
        {"service", dir.file("none/x.ndx"), 221,
         "File not open" + dir.file("none/x.ndx") + " [MakeIndex(<...>," + dir.file("none/x.ndx") +
             ")]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors.clear();
        EXPECT_FALSE(table.IndexOn(c.expression, c.file));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].code, c.code);
        EXPECT_EQ(errors[0].text, c.text);
        EXPECT_EQ(dbf::LastError(), c.code);
    }
    EXPECT_FALSE(std::filesystem::exists(name));
    // Naming the table file itself left it untouched.
    EXPECT_GE(std::filesystem::file_size(dir.path() / "data.dbf"), 257u + 312u);
    table.Go(1);
    EXPECT_EQ(Current(), "mail/bob");
    // A failed build leaves the table in physical order; the index opened before stays current.
    Add("auto", "ann");
    EXPECT_EQ(Walk(), (Records{1, 2}));
    EXPECT_EQ(Check().entries.size(), 2u);
}

TEST_F(IndexTableTest, RecordThatCannotBeReadFailsTheBuild) {
    Add("mail", "ann");
    Add("bank", "bob");
    // Shared, so that no read cache holds the records.
    table.SetActive(false);
    table.SetExclusive(false);
    table.SetActive(true);
    table.SetEncrypt(EncryptProc, DecryptProc);
    std::filesystem::resize_file(dir.path() / "data.dbf", 257 + 312 + 100);
    ASSERT_NO_FATAL_FAILURE(ExpectBuildStopsAtAMissingRecord());
}

// With the count taken from the prolog (the component's default), a prolog that claims
// billions of records ends the build at the first record the file lacks.
TEST_F(IndexTableTest, PrologClaimingBillionsOfRecordsFailsTheBuildAtTheFirstMissing) {
    Add("mail", "ann");
    Add("bank", "bob");
    table.SetActive(false);
    {
        std::fstream file(dir.file("data.dbf"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4);
        file.write("\xF0\xFF\xFF\xFF", 4);
    }
    table.SetAutoFixRecCount(false);
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        table.SetExclusive(exclusive);
        table.SetActive(true);
        ASSERT_TRUE(table.Active());
        table.SetEncrypt(EncryptProc, DecryptProc);
        EXPECT_EQ(table.RecCount(), 0xFFFFFFF0);
        ASSERT_NO_FATAL_FAILURE(ExpectBuildStopsAtAMissingRecord());
        table.GoTop();
        EXPECT_EQ(Current(), "mail/ann");  // physical order
        table.SetActive(false);
    }
}

// Shared, the table is locked for the build; another opener's record lock prevents it.
TEST_F(IndexTableTest, SharedTableThatCannotBeLockedIsNotIndexed) {
    Add("mail", "ann");
    table.SetActive(false);
    table.SetExclusive(false);
    table.SetActive(true);
    table.SetEncrypt(EncryptProc, DecryptProc);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Locks belong to an opening of the file: the child opens it again for its own.
        table.SetActive(false);
        table.SetActive(true);
        char locked = table.Active() && dbf::LockRecord(TablePeer::AreaOf(table), 1) ? 'y' : 'n';
        if (write(ready[1], &locked, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char locked = 0;
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');
    errors.clear();
    EXPECT_FALSE(table.IndexOn("service + username", dir.file("index.ndx")));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 225);
    EXPECT_EQ(errors[0].text, "Unable to lock " + dir.file("data.dbf") + " [MakeIndex(<...>," +
                                  dir.file("index.ndx") + ")]");
    EXPECT_TRUE(table.IndexOn("service + username", dir.file("index.ndx")));
    EXPECT_EQ(Walk(), (Records{1}));
}

TEST_F(IndexTableTest, NoTableNoIndex) {
    errors.clear();
    EXPECT_FALSE(dbf::MakeIndex(nullptr, "service", "idx"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 215);
    EXPECT_EQ(errors[0].text,
              "database not open attempting to index toidx.ndx [MakeIndex(<...>,idx.ndx)]");
    TTzDbf closed{"other"};
    errors.clear();
    EXPECT_FALSE(closed.IndexOn("service", dir.file("x")));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 1103);
    EXPECT_EQ(errors[0].text, "Database is not open [IndexOn]");
}

// Sixteen open indexes are all brought up to date; a seventeenth is refused.
TEST_F(IndexTableTest, SixteenIndexesAllKeptCurrent) {
    Add("mail", "bob");
    const char* expressions[] = {"service + username", "username + service", "username", "service"};
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(table.IndexOn(expressions[i % 4], dir.file("i" + std::to_string(i))));
    errors.clear();
    EXPECT_FALSE(table.IndexOn("service", dir.file("i16")));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 4);
    Add("bank", "cid");
    table.Go(1);
    table.SetCField("username", "abe");
    table.Replace();
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        NdxCheck c = Check("i" + std::to_string(i) + ".ndx");
        ASSERT_EQ(c.error, "");
        std::vector<NdxItem> expected;
        switch (i % 4) {
            case 0:
                expected = {{Key("bank", "cid"), 2}, {Key("mail", "abe"), 1}};
                break;
            case 1:
                expected = {{Key("abe", "mail"), 1}, {Key("cid", "bank"), 2}};
                break;
            case 2:
                expected = {{Key("abe", "").substr(0, 30), 1}, {Key("cid", "").substr(0, 30), 2}};
                break;
            case 3:
                expected = {{Key("bank", "").substr(0, 30), 2}, {Key("mail", "").substr(0, 30), 1}};
                break;
        }
        EXPECT_EQ(c.entries, expected);
    }
    // The refused seventeenth left the table in physical order.
    EXPECT_EQ(Walk(), (Records{1, 2}));
}

// A pack rewrites the index; when that fails (here the disk fills) the index reports itself
// gone on every use, rather than reading the file it had, until a pack rebuilds it. The
// failed build leaves no file behind.
TEST_F(IndexTableTest, AnIndexThatCannotBeRebuiltReportsItselfGone) {
    // Short records, so that the index needs more room than the table it indexes.
    TTzDbf keys("keys");
    keys.SetDbfFields({"k, C, 100, 0"});
    keys.SetExclusive(true);
    keys.SetDbfFileName(dir.file("keys.dbf"));
    keys.SetActive(true);
    for (int i = 0; i < 300; ++i) {
        keys.ClearRecord();
        keys.SetCField("k", std::to_string(1000 + i * 7 % 300));
        keys.Append();
    }
    ASSERT_TRUE(keys.IndexOn("k", dir.file("keys.ndx")));
    keys.Go(5);
    keys.DeleteRec();
    auto codes = [&] {
        std::vector<int> out;
        for (const auto& e : errors) out.push_back(e.code);
        errors.clear();
        return out;
    };
    codes();
    {
        FileSizeCap cap(std::filesystem::file_size(dir.path() / "keys.dbf"));
        keys.Pack();
    }
    EXPECT_EQ(codes().front(), 101);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"data.dbf", "keys.dbf", "keys.ndx"}));
    keys.GoTop();
    EXPECT_EQ(codes(), std::vector<int>{221});
    keys.Pack();
    EXPECT_EQ(codes(), std::vector<int>{});
    std::string last;
    int count = 0;
    for (keys.GoTop(); !keys.Eof(); keys.Skip(), ++count) {
        EXPECT_LE(last, keys.GetCField("k"));
        last = keys.GetCField("k");
    }
    EXPECT_EQ(count, 299);
}

}  // namespace
}  // namespace kf::test
