#include "kf/setup_folders.h"

#include <QDir>
#include <filesystem>

#include "kf/settings_store.h"
#include "kf/user_folders.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

std::string StoreText(RegRoot root, const char* key, const char* name) {
    return ReadRegValue(root, key, name).value_or("");
}

}  // namespace

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string UserDataFolder() {
    return XdgBaseFolder("XDG_DATA_HOME", "/.local/share");
}

std::string DefaultInstallFolder() {
    std::string parent = StoreText(
        RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\", "ProgramFilesDir");
    if (parent.empty())
        parent = StoreText(RegRoot::LocalMachine,
                           "Software\\Microsoft\\Windows NT\\CurrentVersion\\", "ProgramFilesDir");
    if (parent.empty()) parent = UserDataFolder();
    if (parent.empty()) parent = QDir::homePath().toStdString();
    return WithSeparator(parent) + "Keyfarer";
}

std::string StartMenuFolder() {
    std::string folder = StoreText(
        RegRoot::CurrentUser,
        "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Start Menu");
    if (!folder.empty()) return folder;
    std::string data = UserDataFolder();
    if (data.empty()) data = QDir::homePath().toStdString() + "/.local/share";
    return data + "/applications";
}

std::string NearestExistingFolder(const std::string& folder) {
    fs::path path = fs::path(folder).lexically_normal();
    std::error_code ec;
    while (!path.empty() && !fs::is_directory(path, ec)) {
        fs::path parent = path.parent_path();
        if (parent == path) break;
        path = parent;
    }
    return path.string();
}

}  // namespace kf
