#include <QProcess>
#include <chrono>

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
void AnswerRemovalAndAccounts(std::vector<MessageBoxRequest>& asked, MsgResult accounts) {
    SetMessageBoxHandler([&asked, accounts](const MessageBoxRequest& request) {
        asked.push_back(request);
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
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(messages_[1].defaultNo);
    EXPECT_EQ(messages_[1].text,
              "Do you also want to delete your saved accounts (\"data.dbf\" and \"data.old\")?");
    EXPECT_EQ(ReadFileBytes(target + "data.dbf"), "accounts");
    EXPECT_EQ(ReadFileBytes(target + "data.old"), "backup");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(target)) ++files;
    EXPECT_EQ(files, 2);
    EXPECT_FALSE(fs::exists(Group()));
}

TEST_F(UninstallerTest, RemovesTheAccountsAndTheFolderWhenTheUserSaysYes) {
    std::string target = Dir("inst");
    InstallInto(target);
    WriteFileBytes(target + "data.dbf", "accounts");
    WriteFileBytes(target + "data.old", "backup");
    AnswerRemovalAndAccounts(messages_, MsgResult::Yes);
    EXPECT_TRUE(Uninstall(target));
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(UninstallerTest, WithoutAccountsTheSecondQuestionIsNotAsked) {
    std::string target = Dir("inst");
    InstallInto(target);
    AnswerRemovalAndAccounts(messages_, MsgResult::Yes);
    EXPECT_TRUE(Uninstall(target));
    EXPECT_EQ(messages_.size(), 1u);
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

}  // namespace
}  // namespace kf::test
