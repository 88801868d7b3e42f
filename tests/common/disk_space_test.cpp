#include "kf/disk_space.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace kf {
namespace {

TEST(DiskSpaceTest, AFolderStillToBeCreatedCountsItsNearestExistingParent) {
    test::TempDir dir;
    auto expected = static_cast<std::int64_t>(std::filesystem::space(dir.path()).available);
    std::int64_t missing = FreeDiskSpace(dir.file("a/b/c/"));
    EXPECT_GT(missing, 0);
    // Other processes write meanwhile; the same file system gives nearly the same figure.
    EXPECT_NEAR(static_cast<double>(missing), static_cast<double>(expected), 64.0 * 1024 * 1024);
}

}  // namespace
}  // namespace kf
