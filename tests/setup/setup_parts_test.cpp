#include <QDir>
#include <algorithm>

#include "kf/safe_folder.h"
#include "kf/settings_store.h"
#include "kf/setup_folders.h"
#include "kf/setup_payload.h"
#include "kf/shortcut.h"
#include "setup_fixture.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;

using SetupPartsTest = SetupFixture;

const char* kWindowsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\";
const char* kWindowsNtKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\";

TEST_F(SetupPartsTest, PayloadListsTheFixedFilesFirstThenEveryScript) {
    fs::create_directories(SetupFolder() + "folder.sub");
    for (const char* name : {"C.SUB", "notes.sub.bak", ".sub", "sub"})
        WriteFileBytes(SetupFolder() + name, "x");
    std::vector<std::string> payload = PayloadFiles(SetupFolder());
    ASSERT_EQ(payload.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(payload.begin(), payload.begin() + 8),
              (std::vector<std::string>{"keyfarer.exe", "uninst.exe", "data.idx", "help.hlp",
                                        "keyfarer.png", "loginhost.exe", "keyfarer.crx",
                                        "keyfarer.xpi"}));
    std::sort(payload.begin() + 8, payload.end());
    EXPECT_EQ(std::vector<std::string>(payload.begin() + 8, payload.end()),
              (std::vector<std::string>{"C.SUB", "a.sub", "b.sub"}));
}

TEST_F(SetupPartsTest, DefaultFolderComesFromTheStoreThenTheDataFolder) {
    EXPECT_EQ(DefaultInstallFolder(), Dir("home/data") + "Keyfarer");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultInstallFolder(), Dir("home") + ".local/share/Keyfarer");
    unsetenv("HOME");
    EXPECT_EQ(DefaultInstallFolder(), WithSeparator(QDir::homePath().toStdString()) + "Keyfarer");
    setenv("HOME", Dir("home").c_str(), 1);
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kWindowsNtKey, "ProgramFilesDir", "/opt/nt"));
    EXPECT_EQ(DefaultInstallFolder(), "/opt/nt/Keyfarer");
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kWindowsKey, "ProgramFilesDir", ""));
    EXPECT_EQ(DefaultInstallFolder(), "/opt/nt/Keyfarer");
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kWindowsKey, "ProgramFilesDir", "/opt/"));
    EXPECT_EQ(DefaultInstallFolder(), "/opt/Keyfarer");
}

TEST_F(SetupPartsTest, StartMenuComesFromTheStoreThenTheApplicationsFolder) {
    EXPECT_EQ(StartMenuFolder(), Dir("home/data") + "applications");
    ASSERT_TRUE(
        WriteRegValue(RegRoot::CurrentUser,
                      "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      "Start Menu", "/menu"));
    EXPECT_EQ(StartMenuFolder(), "/menu");
}

TEST_F(SetupPartsTest, DesktopEntryQuotesTheProgram) {
    struct Case {
        std::string folder;
        std::string exec;
        std::string path;
    };
    const TSafeFolder group = TSafeFolder::Open(Dir("group"));
    const ShortcutEntry shortcut{"k.exe", "Keyfarer 1.0", "Log in"};
    for (const Case& c : {Case{"/a b/", R"("/a b/k.exe")", "/a b/"},
                          Case{"/x$y/100%/", R"("/x\\$y/100%%/k.exe")", "/x$y/100%/"},
                          Case{"/q\"`\\/", R"("/q\\"\\`\\\\/k.exe")", R"(/q"`\\/)"}}) {
        SCOPED_TRACE(c.folder);
        WriteDesktopEntry(group, shortcut, c.folder);
        EXPECT_EQ(ReadFileBytes(Dir("group") + "Keyfarer 1.0.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Keyfarer 1.0\nComment=Log in\nIcon=" +
                      c.path + "keyfarer.png\nExec=" + c.exec + "\nPath=" + c.path +
                      "\nTerminal=false\nCategories=Utility;\n");
    }
}

TEST_F(SetupPartsTest, ShortcutsGoIntoTheGroupOfAStartMenuFromTheStore) {
    std::string menu = (root_.path() / "menu").string();
    ASSERT_TRUE(
        WriteRegValue(RegRoot::CurrentUser,
                      "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      "Start Menu", menu));
    std::string target = Dir("inst");
    CreateShortcut(TSafeFolder::Open(target), kShortcuts[1], kGroupSuffix, {"uninst.exe", "a.sub"});
    EXPECT_TRUE(fs::is_regular_file(menu + "/Keyfarer/Uninstaller.desktop"));
    EXPECT_EQ(ReadFileBytes(target + "uninst"),
              menu + "/Keyfarer\r\n" + target + "\r\n" + target + "\r\nuninst.exe\r\na.sub\r\n");
}

}  // namespace
}  // namespace kf::test
