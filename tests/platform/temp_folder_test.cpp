#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "kf/program_dir.h"
#include "kf/temp_folder.h"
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

TEST(ProgramDirTest, IsTheExecutablesFolderUnlessOverridden) {
    auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(ProgramDir(), exe.parent_path().string() + "/");
    SetProgramDirForTesting("/some/where");
    EXPECT_EQ(ProgramDir(), "/some/where/");
    SetProgramDirForTesting(std::nullopt);
}

}  // namespace
}  // namespace kf
