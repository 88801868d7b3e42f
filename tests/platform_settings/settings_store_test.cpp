#include "kf/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "temp_dir.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

const std::string kKey = "Software\\Morvale\\Netfarer\\";

class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("HOME", home_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_.path() / "config").c_str(), 1);
    }
    fs::path StoreFile() const { return home_.path() / "config" / "keyfarer" / "registry.ini"; }

    test::TempDir home_;
};

TEST_F(SettingsStoreTest, MissingStoreReadsEmptyAndIsNotCreatedByReading) {
    EXPECT_EQ(ReadRegValue(RegRoot::LocalMachine, kKey, "LastAct"), std::nullopt);
    EXPECT_FALSE(fs::exists(StoreFile()));
}

TEST_F(SettingsStoreTest, WriteCreatesTheStoreInTheConfigFolder) {
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", "12/01/2026"));
    EXPECT_EQ(SettingsStorePath(), StoreFile().string());
    EXPECT_TRUE(fs::is_regular_file(StoreFile()));
    EXPECT_EQ(ReadRegValue(RegRoot::LocalMachine, kKey, "LastAct"), "12/01/2026");
}

TEST_F(SettingsStoreTest, ANewStoreIsPrivateAndARewrittenOneKeepsItsPermissions) {
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", "a"));
    EXPECT_EQ(fs::status(StoreFile()).permissions(), fs::perms(0600));
    fs::permissions(StoreFile(), fs::perms(0640));
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", "b"));
    EXPECT_EQ(fs::status(StoreFile()).permissions(), fs::perms(0640));
}

TEST_F(SettingsStoreTest, WithoutXdgConfigHomeTheStoreIsInDotConfig) {
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(WriteRegValue(RegRoot::CurrentUser, "Software", "x", "1"));
    EXPECT_TRUE(fs::exists(home_.path() / ".config" / "keyfarer" / "registry.ini"));
}

TEST_F(SettingsStoreTest, KeyPathsIgnoreCaseAndTrailingBackslash) {
    ASSERT_TRUE(
        WriteRegValue(RegRoot::CurrentUser,
                      "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      "Start Menu", "/menu"));
    EXPECT_EQ(
        ReadRegValue(RegRoot::CurrentUser,
                     "software\\microsoft\\windows\\currentversion\\explorer\\shell folders\\",
                     "START MENU"),
        "/menu");
}

TEST_F(SettingsStoreTest, RootsAndKeysAreSeparate) {
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", "a"));
    ASSERT_TRUE(WriteRegValue(RegRoot::CurrentUser, kKey, "LastAct", "b"));
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, "Software\\Morvale", "LastAct", "c"));
    EXPECT_EQ(ReadRegValue(RegRoot::LocalMachine, kKey, "LastAct"), "a");
    EXPECT_EQ(ReadRegValue(RegRoot::CurrentUser, kKey, "LastAct"), "b");
    EXPECT_EQ(ReadRegValue(RegRoot::LocalMachine, "Software\\Morvale\\", "LastAct"), "c");
    EXPECT_EQ(ReadRegValue(RegRoot::LocalMachine, kKey, "Other"), std::nullopt);
}

TEST_F(SettingsStoreTest, RewritingAValueReplacesItAndKeepsOthers) {
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", "01/01/2026"));
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kKey, "Other", "x"));
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kKey, "lastact", "02/02/2026"));
    EXPECT_EQ(ReadRegValue(RegRoot::LocalMachine, kKey, "LastAct"), "02/02/2026");
    EXPECT_EQ(ReadRegValue(RegRoot::LocalMachine, kKey, "Other"), "x");
    std::string text = test::ReadFileBytes(StoreFile());
    EXPECT_EQ(text.find("01/01/2026"), std::string::npos);
}

TEST_F(SettingsStoreTest, ValuesAndNamesSurviveTheFileFormat) {
    const std::string awkward[] = {"", "a=b", "[section]", "100%", "two\r\nlines", "%41", "\\"};
    for (const auto& text : awkward) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, "K[" + text + "]", "n=" + text, text));
        EXPECT_EQ(ReadRegValue(RegRoot::LocalMachine, "K[" + text + "]", "n=" + text), text);
    }
}

TEST_F(SettingsStoreTest, WritingLeavesNoTemporaryFiles) {
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", std::to_string(i)));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(StoreFile().parent_path())) {
        EXPECT_EQ(entry.path().filename(), "registry.ini");
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsStoreTest, UnknownLinesInTheStoreAreIgnored) {
    fs::create_directories(StoreFile().parent_path());
    test::WriteFileBytes(StoreFile(),
                         "garbage\nLastAct=before any key\n[HKEY_LOCAL_MACHINE\\Software\\Morvale"
                         "\\Netfarer]\n; comment\nLastAct=03/03/2026\n%zz=1\n");
    EXPECT_EQ(ReadRegValue(RegRoot::LocalMachine, kKey, "LastAct"), "03/03/2026");
    EXPECT_EQ(ReadRegValue(RegRoot::LocalMachine, kKey, "%zz"), "1");
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeWrittenReportsFailure) {
    // A file where the configuration folder should be cannot be turned into a folder,
    // whatever the user's rights.
    test::WriteFileBytes(home_.path() / "config", "not a folder");
    EXPECT_FALSE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", "12/01/2026"));
    EXPECT_EQ(ReadRegValue(RegRoot::LocalMachine, kKey, "LastAct"), std::nullopt);
}

TEST_F(SettingsStoreTest, AFailedReplaceLeavesNoTemporaryFile) {
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", "old"));
    // A folder in place of the temporary file's target makes the rename fail.
    fs::remove(StoreFile());
    fs::create_directories(StoreFile() / "occupied");
    EXPECT_FALSE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", "new"));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(StoreFile().parent_path()))
        ++files;
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace kf
