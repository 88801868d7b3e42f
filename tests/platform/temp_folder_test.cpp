#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kf/program_dir.h"
#include "kf/temp_folder.h"
#include "other_user.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace kf {
namespace {

class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) saved_ = old;
        setenv("XDG_RUNTIME_DIR", base_.path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    }
    std::string Expected() const {
        return base_.file("keyfarer-" + std::to_string(geteuid())) + "/";
    }
    test::TempDir base_;
    std::string saved_;
};

TEST_F(TempFolderTest, CreatesPrivateFolderUnderRuntimeDir) {
    EXPECT_EQ(PrivateTempFolder(), Expected());
    struct stat st {};
    ASSERT_EQ(lstat(Expected().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(PrivateTempFolder(), Expected()) << "an existing private folder is reused";
}

TEST_F(TempFolderTest, TightensLooseMode) {
    std::filesystem::create_directory(Expected());
    chmod(Expected().c_str(), 0777);
    PrivateTempFolder();
    struct stat st {};
    lstat(Expected().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempFolderTest, RefusesSymbolicLink) {
    test::TempDir elsewhere;
    std::string link = Expected();
    link.pop_back();
    std::filesystem::create_directory_symlink(elsewhere.path(), link);
    EXPECT_THROW(PrivateTempFolder(), ETempFolderUnsafe);
}

TEST_F(TempFolderTest, RefusesFolderOfAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
    std::filesystem::create_directory(Expected());
    ASSERT_EQ(chown(Expected().c_str(), 4242, 4242), 0);
    EXPECT_THROW(PrivateTempFolder(), ETempFolderUnsafe);
}

TEST_F(TempFolderTest, FallsBackToSystemTempWithoutRuntimeDir) {
    unsetenv("XDG_RUNTIME_DIR");
    std::string folder = PrivateTempFolder();
    EXPECT_EQ(folder,
              (std::filesystem::temp_directory_path() / ("keyfarer-" + std::to_string(geteuid())))
                      .string() +
                  "/");
}

// Without XDG_RUNTIME_DIR: the fixed name in a shared temporary folder of the test's own
// (TMPDIR), and the user's cache folder to move to when that name is not ours.
class SharedTempFolderTest : public ::testing::Test {
  protected:
    std::string Fixed() const { return shared_.file("keyfarer-" + std::to_string(geteuid())); }
    std::string Cache() const { return home_.file("cache/keyfarer"); }
    static struct stat Status(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st;
    }

    test::TempDir shared_;
    test::TempDir home_;
    test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", std::nullopt};
    test::ScopedEnv tmp_{"TMPDIR", shared_.path().string()};
    test::ScopedEnv cacheHome_{"XDG_CACHE_HOME", home_.file("cache")};
    test::ScopedEnv homeEnv_{"HOME", home_.path().string()};
};

TEST_F(SharedTempFolderTest, KeepsTheFixedNameWhenItIsOurs) {
    EXPECT_EQ(PrivateTempFolder(), Fixed() + "/");
    EXPECT_EQ(Status(Fixed()).st_mode & 0777, 0700u);
    EXPECT_EQ(PrivateTempFolder(), Fixed() + "/") << "our own folder is reused";
    EXPECT_FALSE(std::filesystem::exists(home_.file("cache")));
}

// A runtime folder that is not the user's own with mode 0700 is not used: the fixed name in
// the shared temporary folder is.
TEST_F(SharedTempFolderTest, ARuntimeFolderOthersCouldUseIsPassedOver) {
    test::TempDir runtime;
    const std::string loose = runtime.file("loose");
    const std::string link = runtime.file("link");
    std::filesystem::create_directory(loose);
    ASSERT_EQ(chmod(loose.c_str(), 0755), 0);
    std::filesystem::create_directory_symlink(runtime.path(), link);
    std::vector<std::string> folders = {loose, link};
    if (test::CanGiveToOtherUser()) {
        const std::string theirs = runtime.file("theirs");
        std::filesystem::create_directory(theirs);
        ASSERT_TRUE(test::GiveToOtherUser(theirs));
        folders.push_back(theirs);
    }
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        test::ScopedEnv env("XDG_RUNTIME_DIR", folder);
        EXPECT_EQ(PrivateTempFolder(), Fixed() + "/");
        EXPECT_FALSE(std::filesystem::exists(folder + "/keyfarer-" + std::to_string(geteuid())));
    }
}

TEST_F(SharedTempFolderTest, MovesToTheCacheFolderWhenAnotherUserHoldsTheFixedName) {
    if (!test::CanGiveToOtherUser()) GTEST_SKIP() << test::kNoOtherUser;
    ASSERT_EQ(mkdir(Fixed().c_str(), 0700), 0);
    ASSERT_EQ(chmod(Fixed().c_str(), 0777), 0);
    ASSERT_TRUE(test::GiveToOtherUser(Fixed()));
    const uid_t other = Status(Fixed()).st_uid;

    EXPECT_EQ(PrivateTempFolder(), Cache() + "/");
    const struct stat cache = Status(Cache());
    EXPECT_TRUE(S_ISDIR(cache.st_mode));
    EXPECT_EQ(cache.st_uid, geteuid());
    EXPECT_EQ(cache.st_mode & 0777, 0700u);
    EXPECT_EQ(Status(home_.file("cache")).st_mode & 0777, 0700u) << "a cache folder made here";
    EXPECT_EQ(PrivateTempFolder(), Cache() + "/") << "every run of this user finds it again";

    const struct stat taken = Status(Fixed());
    EXPECT_EQ(taken.st_uid, other) << "the other user's folder is left alone";
    EXPECT_EQ(taken.st_mode & 0777, 0777u);
    EXPECT_TRUE(std::filesystem::is_empty(Fixed()));
}

TEST_F(SharedTempFolderTest, MovesToTheCacheFolderWhenTheFixedNameIsNoFolder) {
    test::TempDir elsewhere;
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> cases = {
        {"a file", [](const std::string& name) { test::WriteFileBytes(name, "planted"); }},
        {"a link to a folder of ours",
         [&](const std::string& name) {
             std::filesystem::create_directory_symlink(elsewhere.path(), name);
         }},
        {"a dangling link",
         [](const std::string& name) { std::filesystem::create_symlink("/nowhere", name); }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        make(Fixed());
        EXPECT_EQ(PrivateTempFolder(), Cache() + "/");
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path())) << "nothing made through a link";
        std::filesystem::remove(Fixed());
    }
}

TEST_F(SharedTempFolderTest, TheCacheFolderIsUnderHomeWithoutAnAbsoluteXdgCacheHome) {
    test::WriteFileBytes(Fixed(), "planted");
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("relative/cache")}) {
        SCOPED_TRACE(value.value_or("unset"));
        test::ScopedEnv cache("XDG_CACHE_HOME", value);
        EXPECT_EQ(PrivateTempFolder(), home_.file(".cache/keyfarer") + "/");
    }
}

TEST_F(SharedTempFolderTest, RefusesACacheFolderThatIsNotPrivate) {
    test::WriteFileBytes(Fixed(), "planted");
    test::TempDir elsewhere;
    std::filesystem::create_directory(home_.file("cache"));
    std::filesystem::create_directory_symlink(elsewhere.path(), Cache());
    EXPECT_THROW(PrivateTempFolder(), ETempFolderUnsafe);
}

TEST_F(SharedTempFolderTest, RefusesWhenTheFixedNameIsTakenAndNoCacheFolderIsKnown) {
    test::WriteFileBytes(Fixed(), "planted");
    test::ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    test::ScopedEnv home("HOME", std::nullopt);
    try {
        PrivateTempFolder();
        ADD_FAILURE() << "no private folder, yet no refusal";
    } catch (const ETempFolderUnsafe& e) {
        EXPECT_NE(std::string(e.what()).find(Fixed()), std::string::npos) << e.what();
    }
}

TEST(ProgramDirTest, IsTheExecutablesFolderUnlessOverridden) {
    auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(ProgramDir(), exe.parent_path().string() + "/");
    SetProgramDirForTesting("/some/where");
    EXPECT_EQ(ProgramDir(), "/some/where/");
    SetProgramDirForTesting(std::nullopt);
}

}  // namespace
}  // namespace kf
