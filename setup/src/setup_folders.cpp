#include "kf/setup_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <filesystem>

#include "kf/settings_store.h"
#include "kf/unique_fd.h"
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

void CreateFolderChain(const std::string& folder) {
    fs::path path = fs::path(folder).lexically_normal();
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    std::error_code ec;
    if (path.string().size() <= 1 || fs::is_directory(path, ec)) return;
    if (path.parent_path() != path) CreateFolderChain(path.parent_path().string());
    if (fs::create_directory(path, ec)) RemoveOthersWrite(path.string());
}

void RemoveOthersWrite(const std::string& path) {
    std::error_code ec;
    fs::permissions(path, fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
}

ENotYoursAlone::ENotYoursAlone(const std::string& path)
    : Exception(FormatMessage("%s cannot be made yours alone", path)), path_(path) {}

void MakeYoursAlone(const std::string& path) {
    std::string name = path;
    int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // A trailing "/" would have a link followed.
    if (name.size() > 1 && name.back() == '/') {
        flags |= O_DIRECTORY;
        while (name.size() > 1 && name.back() == '/') name.pop_back();
    }
    // Checked and changed through one descriptor, so that nothing is swapped in between.
    UniqueFd opened(::open(name.c_str(), flags));
    struct stat st {};
    constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
    if (opened.get() < 0 || ::fstat(opened.get(), &st) != 0 || st.st_uid != ::geteuid() ||
        ::fchmod(opened.get(), st.st_mode & 07777 & ~kOthersWrite) != 0 ||
        ::fstat(opened.get(), &st) != 0 || (st.st_mode & kOthersWrite) != 0)
        throw ENotYoursAlone(path);
}

}  // namespace kf
