#include <unistd.h>

#include <QDir>
#include <algorithm>

#include "kf/settings_store.h"
#include "kf/setup_folders.h"
#include "kf/setup_payload.h"
#include "kf/shortcut.h"
#include "other_user.h"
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
    ASSERT_EQ(payload.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(payload.begin(), payload.begin() + 4),
              (std::vector<std::string>{"keyfarer.exe", "uninst.exe", "data.idx", "help.hlp"}));
    std::sort(payload.begin() + 4, payload.end());
    EXPECT_EQ(std::vector<std::string>(payload.begin() + 4, payload.end()),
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

TEST_F(SetupPartsTest, FolderChainCreatesEveryMissingParent) {
    for (const std::string relative : {"a/b/c", "d/e/f/"}) {
        CreateFolderChain(Dir("") + relative);
        EXPECT_TRUE(fs::is_directory(Dir("") + relative));
    }
    // A file in the way is left alone; the copy reports the failure later.
    WriteFileBytes(Dir("") + "file", "x");
    CreateFolderChain(Dir("file") + "sub");
    EXPECT_TRUE(fs::is_regular_file(Dir("") + "file"));
}

TEST_F(SetupPartsTest, MakesYoursAloneOnlyWhatIsReallyYours) {
    const auto mode = [](const std::string& path) {
        return fs::symlink_status(path).permissions();
    };
    const auto open = fs::perms::all;
    const auto tightened = open & ~(fs::perms::group_write | fs::perms::others_write);
    fs::create_directories(Dir("open"));
    fs::permissions(Dir("open"), open);
    WriteFileBytes(Dir("") + "file", "x");
    fs::permissions(Dir("") + "file", open);
    for (const std::string& path : {Dir("open"), Dir("") + "file"}) {
        SCOPED_TRACE(path);
        EXPECT_NO_THROW(MakeYoursAlone(path));
        EXPECT_EQ(mode(path), tightened);
    }

    fs::create_directory_symlink(Dir("open"), Dir("") + "link");
    fs::create_symlink(Dir("") + "file", Dir("") + "file-link");
    fs::permissions(Dir("open"), open);
    // The kernel's folder of this process is ours, but its permissions cannot be changed.
    const std::string unchangeable = "/proc/" + std::to_string(::getpid()) + "/";
    for (const std::string& path :
         {Dir("link"), Dir("") + "file-link", Dir("missing"), Dir("file"), unchangeable}) {
        SCOPED_TRACE(path);
        try {
            MakeYoursAlone(path);
            ADD_FAILURE() << "made yours alone";
        } catch (const ENotYoursAlone& e) {
            EXPECT_EQ(e.path(), path);
        }
    }
    EXPECT_EQ(mode(Dir("open")), open) << "nothing changed through a link";
}

TEST_F(SetupPartsTest, LeavesWhatAnotherUserOwnsToThem) {
    if (!CanGiveToOtherUser()) GTEST_SKIP() << kNoOtherUser;
    fs::create_directories(Dir("theirs"));
    WriteFileBytes(Dir("") + "their-file", "x");
    for (const std::string& path : {Dir("theirs"), Dir("") + "their-file"}) {
        SCOPED_TRACE(path);
        fs::permissions(path, fs::perms::all);
        ASSERT_TRUE(GiveToOtherUser(path));
        EXPECT_THROW(MakeYoursAlone(path), ENotYoursAlone);
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::all);
    }
}

TEST_F(SetupPartsTest, DesktopEntryQuotesTheProgram) {
    struct Case {
        std::string target;
        std::string exec;
        std::string path;
    };
    for (const Case& c : {Case{"/a b/k.exe", R"("/a b/k.exe")", "/a b/"},
                          Case{"/x$y/100%/k.exe", R"("/x\\$y/100%%/k.exe")", "/x$y/100%/"},
                          Case{"/q\"`\\/k.exe", R"("/q\\"\\`\\\\/k.exe")", R"(/q"`\\/)"}}) {
        SCOPED_TRACE(c.target);
        std::string file = Dir("") + "entry.desktop";
        WriteDesktopEntry(file, "Keyfarer 1.0", c.target);
        EXPECT_EQ(ReadFileBytes(file),
                  "[Desktop Entry]\nType=Application\nName=Keyfarer 1.0\nExec=" + c.exec +
                      "\nPath=" + c.path + "\nTerminal=false\n");
    }
}

TEST_F(SetupPartsTest, ShortcutsGoIntoTheGroupOfAStartMenuFromTheStore) {
    std::string menu = (root_.path() / "menu").string();
    ASSERT_TRUE(
        WriteRegValue(RegRoot::CurrentUser,
                      "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      "Start Menu", menu));
    std::string target = Dir("inst");
    fs::create_directories(target);
    CreateShortcut(target + "uninst.exe", "Uninstaller", kGroupSuffix, {"uninst.exe", "a.sub"});
    EXPECT_TRUE(fs::is_regular_file(menu + "/Keyfarer/Uninstaller.desktop"));
    EXPECT_EQ(ReadFileBytes(target + "uninst"),
              menu + "/Keyfarer\r\n" + target + "\r\n" + target + "\r\nuninst.exe\r\na.sub\r\n");
}

}  // namespace
}  // namespace kf::test
