#include "kf/browser_files.h"

#include <sys/stat.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>

#include "kf/safe_folder.h"
#include "kf/setup_folders.h"
#include "kf/user_folders.h"

namespace kf {
namespace {

// Browsers read them; only the user may change them.
constexpr mode_t kFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
constexpr const char* kHostProgram = "loginhost.exe";
constexpr const char* kPackage = "keyfarer.crx";

std::string Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

QJsonObject HostManifest(const std::string& installFolder) {
    return {{"name", KF_LOGIN_HOST},
            {"description", "Keyfarer: fills the account you connect with into its login page"},
            {"path", QString::fromStdString(installFolder + kHostProgram)},
            {"type", "stdio"}};
}

// What a file says of the installation it names: the host's program or the package.
std::string NamedProgram(const std::string& path) {
    constexpr qint64 kMaxSize = 1 << 16;
    QFile file(QString::fromStdString(path));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || file.size() > kMaxSize ||
        !file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.read(kMaxSize)).object();
    return object.value(object.contains("path") ? "path" : "external_crx").toString().toStdString();
}

}  // namespace

std::vector<BrowserFile> BrowserFiles(const std::string& installFolder) {
    const std::string config = XdgBaseFolder("XDG_CONFIG_HOME", "/.config");
    const std::string home = EnvFolder("HOME");
    if (config.empty() || home.empty()) return {};
    QJsonObject chromium = HostManifest(installFolder);
    chromium["allowed_origins"] = QJsonArray{"chrome-extension://" KF_EXTENSION_ID "/"};
    QJsonObject firefox = HostManifest(installFolder);
    firefox["allowed_extensions"] = QJsonArray{KF_GECKO_ID};
    const QJsonObject external{{"external_crx", QString::fromStdString(installFolder + kPackage)},
                               {"external_version", KF_EXTENSION_VERSION}};
    const std::string manifest = std::string(KF_LOGIN_HOST) + ".json";
    return {{config + "/chromium/NativeMessagingHosts/", manifest, Json(chromium)},
            {config + "/chromium/External Extensions/", KF_EXTENSION_ID ".json", Json(external)},
            {home + "/.mozilla/native-messaging-hosts/", manifest, Json(firefox)}};
}

void CheckBrowserFolders() {
    for (const BrowserFile& file : BrowserFiles({})) TSafeFolder::Check(file.folder);
}

void WriteBrowserFiles(const std::string& installFolder) {
    for (const BrowserFile& file : BrowserFiles(installFolder))
        TSafeFolder::Open(file.folder).WriteFile(file.name, file.text, kFileMode);
}

void RemoveBrowserFiles(const std::string& installFolder) {
    for (const BrowserFile& file : BrowserFiles(installFolder)) {
        const std::string path = file.folder + file.name;
        const std::string named = NamedProgram(path);
        if (named == installFolder + kHostProgram || named == installFolder + kPackage) {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    }
}

}  // namespace kf
