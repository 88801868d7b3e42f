// A program killed outright at each step of putting the sealed list in place, during each kind
// of change: the list opens whole, with the old accounts or the new ones, and no readable copy
// is left beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <spawn.h>
#include <filesystem>

#include "account_table_fixture.h"
#include "kf/list_store.h"
#include "kf/record_scrambler.h"
#include "kf/seal_errors.h"
#include "list_child_accounts.h"
#include "secret_search.h"

extern char** environ;

namespace kf::test {
namespace {

namespace fs = std::filesystem;

// The accounts of a list in physical order, "*" marking a deleted one.
using Accounts = std::vector<std::string>;

struct Change {
    const char* action;
    Accounts after;
};

const Accounts kBefore = {"ann", "bob", "*cy"};
const Change kChanges[] = {
    {"append", {"ann", "bob", "*cy", "dora"}},
    {"replace", {"ann2", "bob", "*cy"}},
    {"delete", {"*ann", "bob", "*cy"}},
    {"recall", {"ann", "bob", "cy"}},
    {"pack", {"ann", "bob"}},
    {"password", {"ann", "bob", "*cy"}},
};
const char* const kSteps[] = {"written", "flushed", "renamed", "folder-flushed"};

// Runs the child; whether it was killed outright.
bool KilledChild(const std::string& folder, const std::string& action, const std::string& step) {
    std::vector<std::string> args = {KF_LIST_CHILD, folder, kOldPassword, action, step};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class KillTest : public AccountTableTest {
  protected:
    void SetUp() override {
        AccountTableTest::SetUp();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        TListStore store(dir.path().string(), kSealKdfLeast);
        TTzDbf t("misdatos");
        Open(t, store);
        for (const char* user : {"ann", "bob", "cy"}) {
            t.ClearRecord();
            t.SetCField("username", user);
            t.SetCField("password", "Hunter2!");
            t.Append();
        }
        t.DeleteRec();
        t.FlushHeader();
        store.SealWith(kOldPassword);
    }

    void Open(TTzDbf& t, TListStore& store) {
        SetUpAccountTable(t, "data.dbf");
        t.SetDbfFileName("data.dbf");
        t.SetDbfDescriptor(store.Descriptor());
        t.SetActive(true);
        t.SetEncrypt(EncryptProc, DecryptProc);
    }

    // The accounts of the list in the folder, opened with whichever password opens it.
    Accounts Read(const fs::path& folder) {
        TListStore store(folder.string(), kSealKdfLeast);
        try {
            store.Unlock(kOldPassword);
        } catch (const EWrongAccessPassword&) {
            store.Unlock(kNewPassword);
        }
        TTzDbf t("reader");
        Open(t, store);
        Accounts accounts;
        for (std::int64_t n = 1; n <= t.RecCount(); ++n) {
            t.Go(n);
            std::string user = t.GetCField("username");
            user.erase(user.find_last_not_of(' ') + 1);
            accounts.push_back((t.Deleted() ? "*" : "") + user);
        }
        return accounts;
    }
};

TEST_F(KillTest, TheListOpensWholeWithTheOldOrTheNewAccounts) {
    for (const Change& change : kChanges) {
        for (const char* step : kSteps) {
            SCOPED_TRACE(std::string(change.action) + " killed at " + step);
            TempDir copy;
            fs::copy(dir.path(), copy.path(), fs::copy_options::recursive);
            ASSERT_TRUE(KilledChild(copy.path().string(), change.action, step));
            Accounts found;
            ASSERT_NO_THROW(found = Read(copy.path()));
            EXPECT_TRUE(found == kBefore || found == change.after)
                << ::testing::PrintToString(found);
            // Once renamed, the new list is the one that counts.
            if (std::string(step) == "renamed" || std::string(step) == "folder-flushed") {
                EXPECT_EQ(found, change.after);
            }
            EXPECT_FALSE(fs::exists(copy.path() / "data.dbf"));
            EXPECT_EQ(FilesHoldingSecrets({copy.path()}, {"Hunter2!"}), std::vector<std::string>{});
        }
    }
}

TEST_F(KillTest, EachChangeReachesTheDiskBeforeTheProgramGoesOn) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.action);
        TempDir copy;
        fs::copy(dir.path(), copy.path(), fs::copy_options::recursive);
        ASSERT_FALSE(KilledChild(copy.path().string(), change.action, "none"));
        EXPECT_EQ(Read(copy.path()), change.after);
    }
}

}  // namespace
}  // namespace kf::test
