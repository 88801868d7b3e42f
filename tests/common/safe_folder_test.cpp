#include "kf/safe_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "file_mode.h"
#include "kf/file_id.h"
#include "other_user.h"
#include "temp_dir.h"

namespace kf {
namespace {

namespace fs = std::filesystem;
using test::ModeOf;
using test::ReadFileBytes;
using test::ScopedUmask;
using test::TempDir;
using test::WriteFileBytes;

TEST(SafeFolder, MakesTheMissingFoldersForTheUserAloneWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        const std::string wanted = dir.file("a/b/c");
        std::optional<TSafeFolder> folder;
        {
            ScopedUmask umask(mask);
            folder.emplace(TSafeFolder::Open(wanted + "/"));
        }
        EXPECT_EQ(folder->Path(), wanted + "/");
        for (const char* made : {"a", "a/b", "a/b/c"}) EXPECT_EQ(ModeOf(dir.file(made)), 0700u);
        const auto opened = FileIdOf(folder->Fd());
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened, FileIdOf(wanted));
        // An existing folder is opened as it is.
        EXPECT_EQ(TSafeFolder::Open(dir.file("a/./b/../b")).Path(), dir.file("a/b") + "/");
        EXPECT_EQ(ModeOf(dir.file("a/b")), 0700u);
    }
}

// A folder above the wanted one that another user could change: nothing below it is made,
// opened or changed.
TEST(SafeFolder, RefusesAFolderAboveThatOthersCanChange) {
    struct Case {
        const char* name;
        mode_t mode;
        bool refused;
    };
    const Case cases[] = {
        {"writable by all", 0777, true},    {"writable by the group", 0775, true},
        {"writable by others", 0757, true}, {"sticky and writable by all, as /tmp", 01777, false},
        {"readable by all", 0755, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string above = dir.file("above");
        fs::create_directories(above + "/existing");
        ASSERT_EQ(::chmod(above.c_str(), c.mode), 0);
        for (const std::string& wanted : {above + "/existing", above + "/new/Keyfarer"}) {
            SCOPED_TRACE(wanted);
            if (!c.refused) {
                EXPECT_NO_THROW(TSafeFolder::Check(wanted));
                EXPECT_NO_THROW(TSafeFolder::Open(wanted));
                continue;
            }
            for (const bool check : {true, false}) {
                try {
                    if (check)
                        TSafeFolder::Check(wanted);
                    else
                        TSafeFolder::Open(wanted);
                    ADD_FAILURE() << "not refused";
                } catch (const EUnsafeFolder& e) {
                    EXPECT_EQ(e.folder(), above);
                }
            }
            EXPECT_FALSE(fs::exists(above + "/new"));
        }
        EXPECT_EQ(ModeOf(above), c.mode);
    }
}

TEST(SafeFolder, RefusesAFolderAboveOfAnotherUser) {
    if (!test::CanGiveToOtherUser()) GTEST_SKIP() << test::kNoOtherUser;
    TempDir dir;
    const std::string theirs = dir.file("theirs");
    fs::create_directories(theirs + "/Keyfarer");
    ASSERT_TRUE(test::GiveToOtherUser(theirs));
    EXPECT_THROW(TSafeFolder::Open(theirs + "/Keyfarer"), EUnsafeFolder);
    EXPECT_THROW(TSafeFolder::Check(theirs + "/Keyfarer"), EUnsafeFolder);
}

// A link on the way, planted where the user expects a folder, is not followed.
TEST(SafeFolder, FollowsNoLink) {
    TempDir dir;
    fs::create_directories(dir.file("real/Keyfarer"));
    fs::create_directory_symlink(dir.file("real"), dir.file("link"));
    try {
        TSafeFolder::Open(dir.file("link/Keyfarer"));
        ADD_FAILURE() << "a link above was followed";
    } catch (const EUnsafeFolder& e) {
        EXPECT_EQ(e.folder(), dir.file("link"));
    }
    EXPECT_THROW(TSafeFolder::Open(dir.file("link/new")), EUnsafeFolder);
    EXPECT_FALSE(fs::exists(dir.file("real/new")));
    EXPECT_THROW(TSafeFolder::Check(dir.file("link/new")), EUnsafeFolder);

    ASSERT_EQ(::chmod(dir.file("real").c_str(), 0777), 0);
    try {
        TSafeFolder::Open(dir.file("link") + "/");
        ADD_FAILURE() << "the wanted folder's link was followed";
    } catch (const ENotYoursAlone& e) {
        EXPECT_EQ(e.path(), dir.file("link") + "/");
    }
    EXPECT_EQ(ModeOf(dir.file("real")), 0777u) << "nothing changed through the link";
}

TEST(SafeFolder, TheWantedFolderIsMadeTheUsersAlone) {
    TempDir dir;
    const std::string open = dir.file("open");
    fs::create_directory(open);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    TSafeFolder::Check(open);
    EXPECT_EQ(ModeOf(open), 0777u) << "a check changes nothing";
    TSafeFolder::Open(open);
    EXPECT_EQ(ModeOf(open), 0755u);

    WriteFileBytes(dir.file("file"), "x");
    EXPECT_THROW(TSafeFolder::Open(dir.file("file")), EFolderNotOpened);
    EXPECT_THROW(TSafeFolder::Open(dir.file("file/below")), EFolderNotOpened);
    EXPECT_THROW(TSafeFolder::Open("relative/folder"), EUnsafeFolder);
    // The kernel's folder of this process is the user's, but its permissions cannot change.
    EXPECT_THROW(TSafeFolder::Open("/proc/" + std::to_string(::getpid())), ENotYoursAlone);
}

TEST(SafeFolder, AWantedFolderOfAnotherUserIsLeftToThem) {
    if (!test::CanGiveToOtherUser()) GTEST_SKIP() << test::kNoOtherUser;
    TempDir dir;
    const std::string theirs = dir.file("theirs");
    fs::create_directory(theirs);
    ASSERT_EQ(::chmod(theirs.c_str(), 0777), 0);
    ASSERT_TRUE(test::GiveToOtherUser(theirs));
    EXPECT_THROW(TSafeFolder::Check(theirs), ENotYoursAlone);
    EXPECT_THROW(TSafeFolder::Open(theirs), ENotYoursAlone);
    EXPECT_EQ(ModeOf(theirs), 0777u);
}

TEST(SafeFolder, WritesInPlaceOfWhatWasThereWithExactlyTheMode) {
    TempDir dir;
    const TSafeFolder folder = TSafeFolder::Open(dir.file("folder"));
    const std::string victim = dir.file("victim");
    WriteFileBytes(victim, "the user's own file");
    fs::create_symlink(victim, dir.file("folder/planted"));
    WriteFileBytes(dir.file("folder/open"), "old");
    ASSERT_EQ(::chmod(dir.file("folder/open").c_str(), 0666), 0);

    folder.WriteFile("planted", "new", 0644);
    folder.WriteFile("open", "new", 0600);
    EXPECT_EQ(ReadFileBytes(victim), "the user's own file");
    for (const auto& [name, mode] : {std::pair{"planted", 0644u}, std::pair{"open", 0600u}}) {
        EXPECT_FALSE(fs::is_symlink(dir.file("folder/") + name)) << name;
        EXPECT_EQ(ReadFileBytes(dir.file("folder/") + name), "new") << name;
        EXPECT_EQ(ModeOf(dir.file("folder/") + name), mode) << name;
    }
    for (const char* name : {"", ".", "..", "../victim", "sub/file"})
        EXPECT_THROW(folder.WriteFile(name, "x", 0644), EFCreateError) << name;
    EXPECT_EQ(ReadFileBytes(victim), "the user's own file");
}

// Once opened, the folder is written through its descriptor: a link swapped in for it later
// does not lead the writes elsewhere.
TEST(SafeFolder, WritesGoWhereTheCheckWasMade) {
    TempDir dir;
    fs::create_directory(dir.file("elsewhere"));
    const TSafeFolder folder = TSafeFolder::Open(dir.file("checked"));
    ASSERT_EQ(std::rename(dir.file("checked").c_str(), dir.file("moved").c_str()), 0);
    fs::create_directory_symlink(dir.file("elsewhere"), dir.file("checked"));
    folder.WriteFile("entry", "written", 0644);
    EXPECT_EQ(ReadFileBytes(dir.file("moved/entry")), "written");
    EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
}

}  // namespace
}  // namespace kf
