// Pack as other processes meet it: stopped midway, while another opener holds the table, on a
// full disk.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "table_child_process.h"
#include "table_fixture.h"

namespace kf::test {
namespace {

using dbf::PackStep;
using Names = std::vector<std::string>;

class PackProcessTest : public TableTest {
  protected:
    void TearDown() override {
        dbf::SetPackStepHook(nullptr);
        TableTest::TearDown();
    }

    std::string File(const std::string& name = "data.dbf") { return dir.file(name); }

    // Accounts a, b, c and d, of which a is deleted: a pack moves every live one.
    void MakeTable(const std::string& name = "data.dbf") {
        TTzDbf t("misdatos");
        OpenProgramTable(t, name);
        for (const char* user : {"a", "b", "c", "d"}) AddAccount(t, user, "mail");
        ASSERT_TRUE(t.Go(1));
        ASSERT_TRUE(t.DeleteRec());
        t.SetActive(false);
    }

    // The user names the program finds when it opens the table next, "*" before deleted ones.
    Names Accounts(const std::string& name = "data.dbf") {
        TTzDbf t("misdatos");
        OpenProgramTable(t, name);
        Names names;
        for (std::int64_t n = 1; n <= t.RecCount(); ++n) {
            EXPECT_TRUE(t.Go(n));
            names.push_back((t.Deleted() ? "*" : "") + Trimmed(t.GetCField("username")));
        }
        return names;
    }

    Names Files() {
        Names files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Opens the program's table in this process, shared or exclusively.
    void Open(TTzDbf& t, bool exclusive) {
        SetUpAccountTable(t);
        t.SetExclusive(exclusive);
        t.SetActive(true);
        ASSERT_TRUE(t.Active());
        ASSERT_TRUE(t.SetEncrypt(EncryptProc, DecryptProc));
    }
};

// The old way moved the records down in place and cut the file last: a stop before the cut left
// b, c, d, d.
TEST_F(PackProcessTest, AStopAnywhereLeavesTheOldTableOrThePackedOne) {
    struct Case {
        const char* stop;  // "" runs the pack to its end
        Names accounts;
    };
    const Case cases[] = {
        {"written", {"*a", "b", "c", "d"}},
        {"replaced", {"b", "c", "d"}},
        {"", {"b", "c", "d"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        const std::string name = "t" + std::to_string(++round) + ".dbf";
        MakeTable(name);
        const std::string before = Bytes(name);
        Names args{"pack", File(name)};
        if (*c.stop) args.push_back(c.stop);
        const ChildEnd end = RunChild(args);
        if (*c.stop)
            EXPECT_EQ(end.signal, SIGKILL);
        else
            EXPECT_EQ(end.exitCode, 0) << end.output;
        const std::string after = Bytes(name);
        if (c.accounts.size() == 4) {
            EXPECT_EQ(after, before);
        } else {
            // Complete: header, the three records, the marker, the count in the prolog.
            ASSERT_EQ(after.size(), 257u + 3 * 312 + 1);
            EXPECT_EQ(U32At(after, 4), 3u);
            EXPECT_EQ(after.back(), 0x1A);
            EXPECT_EQ(after.substr(257, 3 * 312), before.substr(257 + 312, 3 * 312));
        }
        EXPECT_EQ(Accounts(name), c.accounts);
    }
    // Only the pack stopped before the rename leaves its unfinished file behind.
    const Names files = Files();
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0], "t1.dbf");
    EXPECT_EQ(files[1].rfind("t1.dbf.", 0), 0u) << files[1];
    EXPECT_EQ(files[2], "t2.dbf");
    EXPECT_EQ(files[3], "t3.dbf");
}

// Before the packed file takes the table's name it is locked as the table is, so no other
// opener gets the table at any moment of a pack; afterwards the table is held as before.
TEST_F(PackProcessTest, NoOtherProcessGetsTheTableDuringOrAfterAPack) {
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        MakeTable();
        TTzDbf t("misdatos");
        Open(t, exclusive);
        // What another exclusive and another shared opener meet at each step.
        std::vector<std::tuple<std::string, int, int>> opens;
        dbf::SetPackStepHook([&](PackStep step) {
            opens.emplace_back(step == PackStep::Written ? "written" : "replaced",
                               RunChild({"open", File()}).exitCode,
                               RunChild({"open-shared", File()}).exitCode);
        });
        ASSERT_TRUE(t.Pack()) << ReportedErrors();
        dbf::SetPackStepHook(nullptr);
        EXPECT_EQ(opens, (std::vector<std::tuple<std::string, int, int>>{{"written", 32, 32},
                                                                         {"replaced", 32, 32}}));
        EXPECT_EQ(RunChild({"open", File()}).exitCode, 32);
        EXPECT_EQ(RunChild({"open-shared", File()}).exitCode, exclusive ? 32 : 0);
        // The table goes on in the packed file.
        AddAccount(t, "e", "mail");
        t.SetActive(false);
        EXPECT_EQ(Accounts(), (Names{"b", "c", "d", "e"}));
        EXPECT_EQ(Files(), Names{"data.dbf"});
        std::filesystem::remove(File());
    }
}

// A pack needs the table to itself: with another shared opener it is refused and the table
// stays as it was, still shared.
TEST_F(PackProcessTest, APackOfATableAnotherProcessSharesIsRefused) {
    MakeTable();
    const std::string before = Bytes();
    TTzDbf t("misdatos");
    Open(t, false);
    HoldingChild other("hold-shared", File());
    ASSERT_TRUE(other.Holds());
    EXPECT_FALSE(t.Pack());
    EXPECT_EQ(LastReported().code, 32);
    EXPECT_EQ(LastReported().text, "Failure to open " + File() + " [Pack]");
    EXPECT_EQ(t.RecCount(), 4);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Files(), Names{"data.dbf"});
    // The refused pack did not cost this opener its own hold on the table.
    other.Stop();
    EXPECT_EQ(RunChild({"open", File()}).exitCode, 32);
    ASSERT_TRUE(t.Pack()) << ReportedErrors();
    EXPECT_EQ(t.RecCount(), 3);
}

TEST_F(PackProcessTest, RecordsAnotherProcessAppendedSurviveASharedPack) {
    MakeTable();
    TTzDbf t("misdatos");
    Open(t, false);
    ASSERT_EQ(RunChild({"append-shared", File()}).exitCode, 0);
    ASSERT_TRUE(t.Pack()) << ReportedErrors();
    EXPECT_EQ(t.RecCount(), 4);
    EXPECT_EQ(Bytes().size(), 257u + 4 * 312 + 1);
}

// The packed file does not fit on the disk: the pack fails with the engine's write error, which
// ends the program, and the table is as it was, with nothing left beside it.
TEST_F(PackProcessTest, AFullDiskLeavesTheTableAsItWas) {
    MakeTable();
    const std::string before = Bytes();
    const ChildEnd end = RunChild({"pack-limited", File(), "700"});
    EXPECT_EQ(end.exitCode, 101);
    EXPECT_EQ(end.output,
              "Program halted.\nError packing " + File() + "\n" + dbf::CodeDescription(101) + "\n");
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Files(), Names{"data.dbf"});
    EXPECT_EQ(Accounts(), (Names{"*a", "b", "c", "d"}));
}

}  // namespace
}  // namespace kf::test
