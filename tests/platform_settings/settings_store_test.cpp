#include "kf/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

// The store names the folders setup proposes: whatever file was there, others cannot write
// the new one.
TEST_F(SettingsStoreTest, ANewOrRewrittenStoreIsPrivate) {
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", "a"));
    EXPECT_EQ(fs::status(StoreFile()).permissions(), fs::perms(0600));
    fs::permissions(StoreFile(), fs::perms(0666));
    ASSERT_TRUE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", "b"));
    EXPECT_EQ(fs::status(StoreFile()).permissions(), fs::perms(0600));
}

// Under umask 000 the folders made for the store are still the user's alone.
TEST_F(SettingsStoreTest, WithoutXdgConfigHomeTheStoreIsInDotConfigMadeForTheUserAlone) {
    unsetenv("XDG_CONFIG_HOME");
    const mode_t old = ::umask(0);
    const bool written = WriteRegValue(RegRoot::CurrentUser, "Software", "x", "1");
    ::umask(old);
    ASSERT_TRUE(written);
    EXPECT_TRUE(fs::exists(home_.path() / ".config" / "keyfarer" / "registry.ini"));
    for (const fs::path& folder : {home_.path() / ".config", home_.path() / ".config/keyfarer"})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
    EXPECT_EQ(fs::status(home_.path() / ".config/keyfarer/registry.ini").permissions(),
              fs::perms(0600));
}

// A config folder another user can write, or a link planted for the store's folder: the store
// is not written there.
TEST_F(SettingsStoreTest, AFolderOthersCanChangeIsNotWritten) {
    fs::create_directories(home_.path() / "config");
    fs::permissions(home_.path() / "config", fs::perms::all);
    EXPECT_FALSE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", "a"));
    EXPECT_FALSE(fs::exists(home_.path() / "config" / "keyfarer"));

    fs::permissions(home_.path() / "config", fs::perms(0755));
    fs::create_directory(home_.path() / "elsewhere");
    fs::create_directory_symlink(home_.path() / "elsewhere", home_.path() / "config" / "keyfarer");
    EXPECT_FALSE(WriteRegValue(RegRoot::LocalMachine, kKey, "LastAct", "a"));
    EXPECT_TRUE(fs::is_empty(home_.path() / "elsewhere"));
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
