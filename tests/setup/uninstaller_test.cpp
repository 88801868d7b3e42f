#include <QProcess>
#include <chrono>

#include "kf/list_lock.h"
#include "kf/settings_store.h"
#include "kf/setup_run.h"
#include "kf/uninstaller.h"
#include "setup_fixture.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;

class UninstallerTest : public SetupFixture {
  protected:
    // Installs the fake payload into the folder and drops the install's messages.
    void InstallInto(const std::string& target) {
        auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
        Install(*dialog, target);
        ASSERT_EQ(messages_.size(), 1u);
        ASSERT_EQ(messages_[0].caption, "Confirmation");
        messages_.clear();
    }
};

TEST_F(UninstallerTest, RemovesWhatWasInstalledOnceConfirmed) {
    std::string target = Dir("programs/Keyfarer");
    InstallInto(target);
    answer_ = MsgResult::Yes;
    EXPECT_TRUE(Uninstall(target));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].buttons, MsgButtons::YesNo);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::exists(Dir("programs")));
    EXPECT_FALSE(fs::exists(Group()));
    EXPECT_TRUE(fs::is_directory(Dir("home/data") + "applications"));
}

TEST_F(UninstallerTest, KeepsEverythingWhenTheUserSaysNo) {
    std::string target = Dir("inst");
    InstallInto(target);
    answer_ = MsgResult::No;
    EXPECT_FALSE(Uninstall(target));
    EXPECT_TRUE(fs::exists(target + "keyfarer.exe"));
    EXPECT_TRUE(fs::exists(target + "uninst"));
    EXPECT_TRUE(fs::exists(Group() + "/Uninstaller.desktop"));
}

// Answers the boxes in turn, Yes to the first Yes/No box and then `accounts`.
void AnswerRemovalAndAccounts(MessageBoxRecorder& asked, MsgResult accounts) {
    asked.AnswerWith([&asked, accounts](const MessageBoxRequest&) {
        return asked.size() == 1 ? MsgResult::Yes : accounts;
    });
}

TEST_F(UninstallerTest, KeepsTheAccountsAndTheirFolderWhenTheUserSaysNo) {
    std::string target = Dir("inst");
    InstallInto(target);
    WriteFileBytes(target + "data.dbf", "accounts");
    WriteFileBytes(target + "data.old", "backup");
    AnswerRemovalAndAccounts(messages_, MsgResult::No);
    EXPECT_TRUE(Uninstall(target));
    ASSERT_EQ(messages_.size(), 3u);
    EXPECT_EQ(messages_[1].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(messages_[1].defaultNo);
    EXPECT_EQ(messages_[1].text,
              "Do you also want to delete your saved accounts (\"data.dbf\" and \"data.old\")?");
    // The uninstaller ends by saying where the accounts are.
    EXPECT_EQ(messages_[2].text,
              "Keyfarer 1.0 was removed. Your saved accounts were kept in the "
              "folder " +
                  target + ".");
    EXPECT_EQ(messages_[2].buttons, MsgButtons::Ok);
    EXPECT_EQ(messages_[2].icon, MsgIcon::Information);
    EXPECT_EQ(ReadFileBytes(target + "data.dbf"), "accounts");
    EXPECT_EQ(ReadFileBytes(target + "data.old"), "backup");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(target)) ++files;
    EXPECT_EQ(files, 2);
    EXPECT_FALSE(fs::exists(Group()));
}

// The accounts in every form, and the lock the program held on them, go together.
TEST_F(UninstallerTest, RemovesTheAccountsAndTheFolderWhenTheUserSaysYes) {
    std::string target = Dir("inst");
    InstallInto(target);
    for (const char* name : {"data.dbf", "data.old", "data.seal", "data.lock"})
        WriteFileBytes(target + name, name);
    AnswerRemovalAndAccounts(messages_, MsgResult::Yes);
    EXPECT_TRUE(Uninstall(target));
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1].text,
              "Do you also want to delete your saved accounts (\"data.dbf\", \"data.old\" and "
              "\"data.seal\")?");
    EXPECT_FALSE(fs::exists(target));
}

// A lock file without accounts guards nothing: it goes without a question.
TEST_F(UninstallerTest, WithoutAccountsTheSecondQuestionIsNotAsked) {
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "a lock file left" : "no lock file");
        messages_.clear();
        std::string target = Dir("inst");
        InstallInto(target);
        if (locked) WriteFileBytes(target + "data.lock", "");
        AnswerRemovalAndAccounts(messages_, MsgResult::Yes);
        EXPECT_TRUE(Uninstall(target));
        EXPECT_EQ(messages_.size(), 1u);
        EXPECT_FALSE(fs::exists(target));
        messages_.AnswerWith([this](const MessageBoxRequest&) { return answer_; });
    }
}

// While the program runs from the folder, its lock held, nothing is removed: the user is asked
// to close it first, and the uninstaller goes on once it is closed.
TEST_F(UninstallerTest, AsksToCloseTheRunningProgramFirst) {
    std::string target = Dir("inst");
    InstallInto(target);
    WriteFileBytes(target + "data.dbf", "accounts");
    std::optional<TListLock> running = TListLock::Take(target);
    ASSERT_TRUE(running);
    const std::string closeFirst =
        "Keyfarer is running. Close it, then press OK to go on removing it.";
    for (const MsgResult answer : {MsgResult::Cancel, MsgResult::Ok}) {
        SCOPED_TRACE(answer == MsgResult::Ok ? "closed, then OK" : "cancelled");
        messages_.clear();
        messages_.AnswerWith([&](const MessageBoxRequest& request) {
            if (request.buttons == MsgButtons::OkCancel) {
                // Pressed once more while the program still runs, then after closing it.
                if (answer == MsgResult::Ok && messages_.size() == 3) running.reset();
                return answer;
            }
            return request.buttons == MsgButtons::YesNo && messages_.size() == 1 ? MsgResult::Yes
                                                                                 : MsgResult::No;
        });
        const bool removed = Uninstall(target);
        ASSERT_GE(messages_.size(), 2u);
        EXPECT_EQ(messages_[1].text, closeFirst);
        EXPECT_EQ(messages_[1].buttons, MsgButtons::OkCancel);
        EXPECT_EQ(messages_[1].caption, "Uninstaller");
        if (answer == MsgResult::Cancel) {
            EXPECT_FALSE(removed);
            EXPECT_EQ(messages_.size(), 2u);
            EXPECT_TRUE(fs::exists(target + "keyfarer.exe"));
            EXPECT_TRUE(fs::exists(target + "uninst"));
            EXPECT_TRUE(fs::exists(Group()));
        } else {
            EXPECT_TRUE(removed);
            EXPECT_EQ(messages_[2].text, closeFirst);
            EXPECT_FALSE(fs::exists(target + "keyfarer.exe"));
            EXPECT_EQ(ReadFileBytes(target + "data.dbf"), "accounts");
        }
    }
}

TEST_F(UninstallerTest, WithoutAnUninstFileNothingIsRemoved) {
    EXPECT_FALSE(Uninstall(SetupFolder()));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].buttons, MsgButtons::Ok);
    EXPECT_TRUE(fs::exists(SetupFolder() + "keyfarer.exe"));
}

// The real uninstaller, started by setup as it ends, waits for setup before removing it.
TEST_F(UninstallerTest, ProgramRemovesSetupAndItselfOnceSetupHasEnded) {
    std::string folder = Dir("dist");
    fs::create_directories(folder);
    fs::copy_file(std::string(KF_BINARY_DIR) + "/bin/uninst.exe", folder + "uninst.exe");
    // A stand-in setup that is still running when the uninstaller starts.
    fs::copy_file("/bin/sleep", folder + "setup.exe");
    QProcess setup;
    setup.start(QString::fromStdString(folder + "setup.exe"), {"0.7"});
    ASSERT_TRUE(setup.waitForStarted());
    auto start = std::chrono::steady_clock::now();

    QProcess uninst;
    uninst.start(QString::fromStdString(folder + "uninst.exe"), {"setup.exe"});
    ASSERT_TRUE(uninst.waitForFinished(20000));
    EXPECT_EQ(uninst.exitCode(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    EXPECT_FALSE(fs::exists(folder + "setup.exe"));
    EXPECT_FALSE(fs::exists(folder + "uninst.exe"));
    setup.waitForFinished();
}

TEST_F(UninstallerTest, RemovesOnlyTheScriptsSetupInstalled) {
    std::string target = Dir("inst");
    InstallInto(target);
    WriteFileBytes(target + "mine.sub", "<form>my own site</form>");
    answer_ = MsgResult::Yes;
    EXPECT_TRUE(Uninstall(target));
    EXPECT_EQ(ReadFileBytes(target + "mine.sub"), "<form>my own site</form>");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(target)) ++files;
    EXPECT_EQ(files, 1) << "the installed files and \"uninst\" are gone";
    EXPECT_FALSE(fs::exists(Group()));
}

// A record as older installs wrote it, without the names: the scripts are left alone.
TEST_F(UninstallerTest, ARecordWithoutNamesRemovesTheFixedFilesOnly) {
    std::string target = Dir("inst");
    InstallInto(target);
    WriteFileBytes(target + "uninst", Group() + "\r\n" + target + "\r\n" + target + "\r\n");
    answer_ = MsgResult::Yes;
    EXPECT_TRUE(Uninstall(target));
    for (const char* name : kFixedPayload) EXPECT_FALSE(fs::exists(target + name)) << name;
    EXPECT_FALSE(fs::exists(target + "uninst"));
    EXPECT_TRUE(fs::exists(target + "a.sub"));
    EXPECT_TRUE(fs::exists(target + "b.sub"));
}

// Only names setup could have installed, in the folder itself, are removed.
TEST_F(UninstallerTest, NamesSetupCannotHaveInstalledAreIgnored) {
    std::string target = Dir("inst/Keyfarer");
    InstallInto(target);
    const std::vector<std::string> kept = {Dir("inst") + "outside.sub", target + "data.dbf",
                                           target + "notes.txt", target + "b.sub"};
    for (const auto& file : kept) WriteFileBytes(file, "mine");
    WriteFileBytes(target + "uninst", Group() + "\r\n" + target + "\r\n" + target +
                                          "\r\n../outside.sub\r\n" + Dir("inst") +
                                          "outside.sub\r\ndata.dbf\r\nnotes.txt\r\n\r\n.sub\r\n"
                                          "a.sub\r\n");
    AnswerRemovalAndAccounts(messages_, MsgResult::No);
    EXPECT_TRUE(Uninstall(target));
    EXPECT_FALSE(fs::exists(target + "a.sub"));
    for (const auto& file : kept) EXPECT_EQ(ReadFileBytes(file), "mine") << file;
}

// The settings (the date of the last update check) belong to the accounts.
TEST_F(UninstallerTest, TheSettingsGoWithTheAccounts) {
    for (MsgResult accounts : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(accounts == MsgResult::Yes ? "removed" : "kept");
        std::string target = Dir("inst");
        InstallInto(target);
        WriteFileBytes(target + "data.dbf", "accounts");
        ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, "Software\\Morvale\\Netfarer\\", "LastAct",
                                  "01/01/2024"));
        ASSERT_TRUE(fs::exists(SettingsStorePath()));
        messages_.clear();
        AnswerRemovalAndAccounts(messages_, accounts);
        EXPECT_TRUE(Uninstall(target));
        EXPECT_EQ(fs::exists(SettingsStorePath()), accounts == MsgResult::No);
        EXPECT_EQ(fs::exists(fs::path(SettingsStorePath()).parent_path()),
                  accounts == MsgResult::No);
        EXPECT_EQ(fs::exists(target + "data.dbf"), accounts == MsgResult::No);
        messages_.AnswerWith(MsgResult::Ok);
        messages_.clear();
        fs::remove_all(target);
    }
}

}  // namespace
}  // namespace kf::test
