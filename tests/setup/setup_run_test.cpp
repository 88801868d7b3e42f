#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "kf/setup_run.h"
#include "setup_fixture.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;

using SetupRunTest = SetupFixture;

// Acts on the modal dialog once it runs.
void WhenDialogRuns(std::function<void(SetupDialog&)> action) {
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<SetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}

std::vector<std::string> FolderContents(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SetupRunTest, ExitWithoutInstallingStillTidiesSetupsFolder) {
    WriteFileBytes(SetupFolder() + "readme.txt", "not part of the payload");
    WhenDialogRuns([](SetupDialog& dialog) { dialog.exitButton()->click(); });
    RunSetup(SetupFolder(), Hooks());

    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(FolderContents(SetupFolder()),
              (std::vector<std::string>{"readme.txt", "setup.exe", "uninst.exe"}));
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0],
              (StartedProgram{SetupFolder() + "uninst.exe", {"setup.exe"}, SetupFolder()}));
}

TEST_F(SetupRunTest, AfterAnInstallTheTargetKeepsEverythingAndSetupsFolderIsTidied) {
    std::string target = Dir("programs/Keyfarer");
    std::string defaultFolder = Dir("home/data") + "Keyfarer";
    WhenDialogRuns([target, defaultFolder](SetupDialog& dialog) {
        // The default folder comes from the user's data folder.
        EXPECT_EQ(dialog.folderEdit()->text().toStdString(), defaultFolder);
        dialog.folderEdit()->setText(QString::fromStdString(target));
        dialog.installButton()->click();
    });
    RunSetup(SetupFolder(), Hooks());

    EXPECT_EQ(FolderContents(SetupFolder()), (std::vector<std::string>{"setup.exe", "uninst.exe"}));
    EXPECT_EQ(FolderContents(target),
              (std::vector<std::string>{"a.sub", "b.sub", "data.idx", "help.hlp", "keyfarer.crx",
                                        "keyfarer.exe", "keyfarer.png", "keyfarer.xpi",
                                        "loginhost.exe", "uninst", "uninst.exe"}));
    EXPECT_EQ(FolderContents(Group()),
              (std::vector<std::string>{"Keyfarer 1.0.desktop", "Uninstaller.desktop"}));
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].program, SetupFolder() + "uninst.exe");
}

TEST_F(SetupRunTest, ASetupFolderWithoutScriptsInstallsTheFixedFiles) {
    fs::remove(SetupFolder() + "a.sub");
    fs::remove(SetupFolder() + "b.sub");
    std::string target = Dir("inst");
    WhenDialogRuns([target](SetupDialog& dialog) {
        dialog.folderEdit()->setText(QString::fromStdString(target));
        dialog.installButton()->click();
    });
    RunSetup(SetupFolder(), Hooks());
    EXPECT_EQ(FolderContents(target),
              (std::vector<std::string>{"data.idx", "help.hlp", "keyfarer.crx", "keyfarer.exe",
                                        "keyfarer.png", "keyfarer.xpi", "loginhost.exe", "uninst",
                                        "uninst.exe"}));
}

}  // namespace
}  // namespace kf::test
