#include "kf/list_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "kf/exception.h"
#include "temp_dir.h"

namespace kf {
namespace {

TEST(ListLockTest, OneHolderAtATimeAndTheUninstallerSeesIt) {
    test::TempDir dir;
    EXPECT_FALSE(ListLockHeld(dir.path().string()));
    {
        std::optional<TListLock> first = TListLock::Take(dir.path().string());
        ASSERT_TRUE(first);
        EXPECT_FALSE(TListLock::Take(dir.path().string() + "/"));
        EXPECT_TRUE(ListLockHeld(dir.path().string()));
    }
    EXPECT_FALSE(ListLockHeld(dir.path().string()));
    EXPECT_TRUE(TListLock::Take(dir.path().string()));
}

TEST(ListLockTest, LockFileIsPrivateWhateverTheUmask) {
    test::TempDir dir;
    const mode_t old = ::umask(0);
    { auto lock = TListLock::Take(dir.path().string()); }
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(kListLockName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(ListLockTest, PlantedLinkIsNotFollowed) {
    test::TempDir dir;
    const std::string target = dir.file("victim");
    std::filesystem::create_symlink(target, dir.file(kListLockName));
    EXPECT_THROW(TListLock::Take(dir.path().string()), EFCreateError);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(ListLockHeld(dir.path().string()));
}

}  // namespace
}  // namespace kf
