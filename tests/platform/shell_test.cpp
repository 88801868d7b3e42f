#include <QThread>
#include <filesystem>

#include <gtest/gtest.h>

#include "kf/shell.h"
#include "temp_dir.h"

namespace kf {
namespace {

TEST(ShellTest, OpenGoesToTheHandlerWhenSet) {
    std::string opened;
    SetShellOpenHandler([&](const std::string& target) { opened = target; });
    ShellOpen("mailto:someone@example.com");
    SetShellOpenHandler(nullptr);
    EXPECT_EQ(opened, "mailto:someone@example.com");
}

TEST(ShellTest, StartsAProgramWithoutWaiting) {
    test::TempDir dir;
    const std::string made = dir.file("made");
    ASSERT_TRUE(StartProgram("touch " + made));
    for (int i = 0; i < 200 && !std::filesystem::exists(made); ++i) QThread::msleep(10);
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_FALSE(StartProgram("/no/such/program"));
    EXPECT_FALSE(StartProgram(""));
}

}  // namespace
}  // namespace kf
