#include "kf/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "file_mode.h"
#include "temp_dir.h"

namespace kf {
namespace {

namespace fs = std::filesystem;
using test::ModeOf;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

void WriteAll(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The umask of the test's process, without changing it for good.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST(FileReplacement, CommitPutsTheNewContentsInPlaceWithTheRightPermissions) {
    struct Case {
        const char* name;
        std::optional<mode_t> before;  // the target's permissions; none: no target yet
        std::optional<mode_t> given;   // permissions asked for a new file
        mode_t after;
    };
    const Case cases[] = {
        {"kept from the target", 0640, std::nullopt, 0640},
        {"kept, even when unusually open", 0664, std::nullopt, 0664},
        {"a new file as any new file", std::nullopt, std::nullopt, 0666 & ~CurrentUmask()},
        {"the target's, not those for a new file", 0644, 0600, 0644},
        {"those given for a new file", std::nullopt, 0600, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.file("target");
        if (c.before) {
            WriteFileBytes(target, "old contents");
            ASSERT_EQ(::chmod(target.c_str(), *c.before), 0);
        }
        {
            FileReplacement replacement =
                c.given ? FileReplacement(target, *c.given) : FileReplacement(target);
            ASSERT_EQ(replacement.Error(), 0);
            EXPECT_EQ(replacement.Target(), target);
            WriteAll(replacement.Fd(), "new");
            // Until the commit the target is as it was.
            EXPECT_EQ(ReadFileBytes(target), c.before ? "old contents" : "");
            EXPECT_EQ(replacement.Commit(), 0);
            EXPECT_EQ(replacement.Fd(), -1);
        }
        EXPECT_EQ(ReadFileBytes(target), "new");
        EXPECT_EQ(ModeOf(target), c.after);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target"});
    }
}

// Whatever file was there, the new one has the mode asked for from its making, before any
// byte is in it, so its contents are never open to others.
TEST(FileReplacement, WithModeTheNewFileHasExactlyThatModeFromTheStart) {
    for (const std::optional<mode_t> before :
         {std::optional<mode_t>(0644), std::optional<mode_t>(0666), std::optional<mode_t>()}) {
        SCOPED_TRACE(before ? *before : 0);
        TempDir dir;
        const std::string target = dir.file("data.old");
        if (before) {
            WriteFileBytes(target, "an older backup");
            ASSERT_EQ(::chmod(target.c_str(), *before), 0);
        }
        FileReplacement replacement = FileReplacement::WithMode(target, 0600);
        ASSERT_EQ(replacement.Error(), 0);
        struct stat made {};
        ASSERT_EQ(::fstat(replacement.Fd(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, 0600u);
        EXPECT_EQ(made.st_size, 0);
        WriteAll(replacement.Fd(), "every password");
        ASSERT_EQ(replacement.Commit(), 0);
        EXPECT_EQ(ModeOf(target), 0600u);
        EXPECT_EQ(ReadFileBytes(target), "every password");
    }
}

// Through a folder's descriptor: the file is made and renamed in that folder whatever its
// path leads to now, and a link in the target's place is replaced, not written through.
TEST(FileReplacement, ThroughAFolderDescriptorNoLinkIsFollowed) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder");
    const int folder = ::open(dir.file("folder").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    WriteFileBytes(dir.path() / "victim", "kept");
    fs::create_symlink(dir.path() / "victim", dir.path() / "folder" / "entry");
    {
        FileReplacement replacement(folder, dir.file("folder") + "/", "entry", 0640);
        ASSERT_EQ(replacement.Error(), 0);
        EXPECT_EQ(replacement.Target(), dir.file("folder") + "/entry");
        EXPECT_EQ(fs::path(replacement.TempName()).parent_path(), dir.path() / "folder");
        EXPECT_TRUE(fs::exists(replacement.TempName()));
        WriteAll(replacement.Fd(), "new");
        ASSERT_EQ(replacement.Commit(), 0);
    }
    EXPECT_EQ(ReadFileBytes(dir.path() / "victim"), "kept");
    EXPECT_FALSE(fs::is_symlink(dir.path() / "folder" / "entry"));
    EXPECT_EQ(ReadFileBytes(dir.path() / "folder" / "entry"), "new");
    EXPECT_EQ(ModeOf(dir.file("folder/entry")), 0640u);

    {
        FileReplacement dropped(folder, dir.file("folder") + "/", "entry", 0640);
        WriteAll(dropped.Fd(), "dropped");
    }
    EXPECT_EQ(Names(dir.path() / "folder"), std::vector<std::string>{"entry"});
    for (const char* name : {"", ".", "..", "../victim"}) {
        FileReplacement refused(folder, dir.file("folder") + "/", name, 0640);
        EXPECT_EQ(refused.Error(), EINVAL) << name;
        EXPECT_EQ(refused.Commit(), EINVAL) << name;
    }
    ::close(folder);
    EXPECT_EQ(ReadFileBytes(dir.path() / "victim"), "kept");
}

TEST(FileReplacement, WithoutCommitTheTargetStaysAndTheNewFileGoes) {
    TempDir dir;
    const std::string target = dir.file("target");
    WriteFileBytes(target, "old");
    {
        FileReplacement replacement(target);
        WriteAll(replacement.Fd(), "half of the new");
        EXPECT_TRUE(fs::exists(replacement.TempName()));
        EXPECT_EQ(fs::path(replacement.TempName()).parent_path(), dir.path());
    }
    EXPECT_EQ(ReadFileBytes(target), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target"});
}

TEST(FileReplacement, NewContentsWrittenByNameOrThroughAReleasedDescriptorCount) {
    TempDir dir;
    const std::string target = dir.file("target");
    {
        FileReplacement replacement(target);
        WriteFileBytes(replacement.TempName(), "by name");
        ASSERT_EQ(replacement.Commit(), 0);
    }
    EXPECT_EQ(ReadFileBytes(target), "by name");

    FileReplacement replacement(target);
    const int fd = replacement.ReleaseFd();
    EXPECT_EQ(replacement.Fd(), -1);
    WriteAll(fd, "through the descriptor");
    // The file stays usable through the caller's descriptor after the commit.
    ASSERT_EQ(replacement.Commit(), 0);
    WriteAll(fd, ", and more");
    ASSERT_EQ(::close(fd), 0);
    EXPECT_EQ(ReadFileBytes(target), "through the descriptor, and more");
}

TEST(FileReplacement, FailuresAreErrnoValuesAndLeaveTheTargetAlone) {
    TempDir dir;
    {
        FileReplacement nowhere(dir.file("no/such/folder/target"));
        EXPECT_EQ(nowhere.Error(), ENOENT);
        EXPECT_EQ(nowhere.Fd(), -1);
        EXPECT_EQ(nowhere.Commit(), ENOENT);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // A folder with something in it cannot be renamed over.
    fs::create_directory(dir.path() / "target");
    WriteFileBytes(dir.path() / "target" / "inside", "kept");
    {
        FileReplacement replacement(dir.file("target"));
        ASSERT_EQ(replacement.Error(), 0);
        const int error = replacement.Commit();
        EXPECT_TRUE(error == EISDIR || error == ENOTEMPTY) << error;
        EXPECT_EQ(replacement.Commit(), error);
    }
    EXPECT_EQ(ReadFileBytes(dir.path() / "target" / "inside"), "kept");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target"});
}

TEST(FileReplacement, AMovedReplacementIsCommittedOnlyOnce) {
    TempDir dir;
    const std::string target = dir.file("target");
    FileReplacement first(target);
    WriteAll(first.Fd(), "moved");
    FileReplacement second(std::move(first));
    EXPECT_EQ(second.Commit(), 0);
    EXPECT_EQ(ReadFileBytes(target), "moved");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target"});
}

}  // namespace
}  // namespace kf
