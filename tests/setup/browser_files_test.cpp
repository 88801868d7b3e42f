// What setup tells the browsers of an installation, per user, and what the uninstaller
// takes back.
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "kf/browser_files.h"
#include "kf/uninstaller.h"
#include "setup_fixture.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;

class BrowserFilesTest : public SetupFixture {
  protected:
    void InstallInto(const std::string& target) {
        messages_.clear();
        auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
        Install(*dialog, target);
        ASSERT_EQ(messages_.size(), 1u);
        ASSERT_EQ(messages_[0].caption, "Confirmation") << messages_[0].text;
    }

    QJsonObject Read(const std::string& path) const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(ReadFileBytes(path))).object();
    }

    std::string ChromiumHost() const {
        return Dir("home/config") + "chromium/NativeMessagingHosts/morvale.keyfarer.json";
    }
    std::string ChromiumExtension() const {
        return Dir("home/config") + "chromium/External Extensions/" KF_EXTENSION_ID ".json";
    }
    std::string FirefoxHost() const {
        return Dir("home") + ".mozilla/native-messaging-hosts/morvale.keyfarer.json";
    }
};

TEST_F(BrowserFilesTest, InstallTellsEachBrowserOfTheHostAndChromiumOfThePackage) {
    const std::string target = Dir("programs/Key \"farer\"");
    InstallInto(target);

    const QJsonObject chromium = Read(ChromiumHost());
    EXPECT_EQ(chromium["name"].toString(), "morvale.keyfarer");
    EXPECT_EQ(chromium["type"].toString(), "stdio");
    EXPECT_EQ(chromium["path"].toString().toStdString(), target + "loginhost.exe");
    EXPECT_EQ(chromium["allowed_origins"].toArray(),
              QJsonArray{"chrome-extension://" KF_EXTENSION_ID "/"});
    EXPECT_FALSE(chromium.contains("allowed_extensions"));

    const QJsonObject package = Read(ChromiumExtension());
    EXPECT_EQ(package["external_crx"].toString().toStdString(), target + "keyfarer.crx");
    EXPECT_EQ(package["external_version"].toString(), "1.0");

    const QJsonObject firefox = Read(FirefoxHost());
    EXPECT_EQ(firefox["path"].toString().toStdString(), target + "loginhost.exe");
    EXPECT_EQ(firefox["allowed_extensions"].toArray(), QJsonArray{"keyfarer@morvale"});
    EXPECT_FALSE(firefox.contains("allowed_origins"));

    for (const std::string& file : {ChromiumHost(), ChromiumExtension(), FirefoxHost()}) {
        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0644u) << file;
    }
    // Folders it makes are the user's alone; a browser's preferences it never touches.
    for (const char* folder : {"home/config/chromium", "home/.mozilla"})
        EXPECT_EQ(fs::status(Dir(folder)).permissions() & fs::perms::all, fs::perms::owner_all)
            << folder;
    EXPECT_EQ(BrowserFiles(target).size(), 3u);
    for (const BrowserFile& file : BrowserFiles(target))
        EXPECT_EQ(ReadFileBytes(file.folder + file.name), file.text);
    EXPECT_FALSE(fs::exists(Dir("home/config") + "chromium/Default"));
    EXPECT_FALSE(fs::exists(Dir("home") + ".mozilla/firefox"));
}

// An installation elsewhere took the browsers' files over: uninstalling the first leaves
// them; uninstalling the second removes them.
TEST_F(BrowserFilesTest, UninstallTakesBackOnlyWhatNamesItsInstallation) {
    const std::string first = Dir("first");
    const std::string second = Dir("second");
    InstallInto(first);
    InstallInto(second);
    answer_ = MsgResult::Yes;
    ASSERT_TRUE(Uninstall(first));
    for (const std::string& file : {ChromiumHost(), ChromiumExtension(), FirefoxHost()})
        EXPECT_NE(ReadFileBytes(file).find(second), std::string::npos) << file;
    ASSERT_TRUE(Uninstall(second));
    for (const std::string& file : {ChromiumHost(), ChromiumExtension(), FirefoxHost()})
        EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::is_directory(Dir("home/config") + "chromium/NativeMessagingHosts"));
}

TEST_F(BrowserFilesTest, NoHomeNoFiles) {
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(BrowserFiles("/opt/Keyfarer/").empty());
}

}  // namespace
}  // namespace kf::test
