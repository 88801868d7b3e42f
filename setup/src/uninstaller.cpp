#include "kf/uninstaller.h"

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "kf/browser_files.h"
#include "kf/list_lock.h"
#include "kf/message_box.h"
#include "kf/settings_store.h"
#include "kf/setup_folders.h"
#include "kf/setup_payload.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

bool IsRunning(const fs::path& program) {
    std::error_code ec;
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        std::error_code linkError;
        if (fs::read_symlink(process.path() / "exe", linkError) == program) return true;
    }
    return false;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The files "uninst" names after its first three lines; a record without them, as older
// installs wrote, names the fixed files only. Only names setup could have installed count,
// so the record cannot make the uninstaller remove anything else.
std::vector<std::string> InstalledFiles(const std::vector<std::string>& record) {
    std::vector<std::string> names;
    if (record.size() > 3) {
        for (std::size_t i = 3; i < record.size(); ++i)
            if (IsPayloadName(record[i])) names.push_back(record[i]);
        return names;
    }
    return {std::begin(kFixedPayload), std::end(kFixedPayload)};
}

// The user's accounts beside the program: the table, its backup and the sealed list.
constexpr const char* kAccountFiles[] = {"data.dbf", "data.old", "data.seal"};

// The names in quotes, as a list: "a", "b" and "c".
std::string QuotedList(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
        list += "\"" + names[i] + "\"";
    }
    return list;
}

// The accounts are the user's, not the installer's: they go only when the user says so, and
// keeping them is the default. The settings and the lock of the running program go with
// them; a lock without accounts guards nothing. Returns whether accounts were kept.
bool AccountsKept(const std::string& folder) {
    std::error_code ec;
    std::vector<std::string> present;
    for (const char* name : kAccountFiles)
        if (fs::exists(folder + name, ec)) present.emplace_back(name);
    if (!present.empty()) {
        MessageBoxRequest question{
            "Do you also want to delete your saved accounts (" + QuotedList(present) + ")?",
            "Uninstaller", MsgIcon::Question, MsgButtons::YesNo, true};
        if (MessageBox(question) != MsgResult::Yes) return true;
        for (const auto& name : present) fs::remove(folder + name, ec);
        const fs::path settings = SettingsStorePath();
        fs::remove(settings, ec);
        fs::remove(settings.parent_path(), ec);  // only when empty
    }
    fs::remove(folder + kListLockName, ec);
    return false;
}

// A running program uses the files: the user closes it first, or the uninstaller stops.
bool ProgramClosed(const std::string& folder) {
    while (ListLockHeld(folder)) {
        if (MessageBox("Keyfarer is running. Close it, then press OK to go on removing it.",
                       MsgIcon::Warning, MsgButtons::OkCancel, "Uninstaller") != MsgResult::Ok)
            return false;
    }
    return true;
}

void RemoveGroup(const std::string& group) {
    std::error_code ec;
    for (const auto& shortcut : kShortcuts)
        fs::remove(group + "/" + shortcut.name + ".desktop", ec);
    fs::remove(group, ec);  // only when empty
}

}  // namespace

void RemoveSetupFiles(const std::string& folder, std::chrono::milliseconds patience) {
    std::error_code ec;
    fs::path setup = fs::weakly_canonical(folder + "setup.exe", ec);
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (IsRunning(setup) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fs::remove(folder + "setup.exe", ec);
    fs::remove(folder + "uninst.exe", ec);
}

bool Uninstall(const std::string& folder) {
    std::vector<std::string> lines = ReadLines(folder + "uninst");
    if (lines.size() < 2) {
        MessageBox("Keyfarer is not installed in this folder.", MsgIcon::Error, MsgButtons::Ok,
                   "Uninstaller");
        return false;
    }
    if (MessageBox("Do you want to remove Keyfarer 1.0 from this computer?", MsgIcon::Question,
                   MsgButtons::YesNo, "Uninstaller") != MsgResult::Yes)
        return false;
    std::string installed = WithSeparator(lines[1]);
    if (!ProgramClosed(installed)) return false;
    std::error_code ec;
    for (const auto& name : InstalledFiles(lines)) fs::remove(installed + name, ec);
    RemoveBrowserFiles(installed);
    const bool accountsKept = AccountsKept(installed);
    fs::remove(installed + "uninst", ec);
    fs::remove(installed, ec);  // only when empty
    RemoveGroup(lines[0]);
    if (accountsKept)
        MessageBox("Keyfarer 1.0 was removed. Your saved accounts were kept in the folder " +
                       installed + ".",
                   MsgIcon::Information, MsgButtons::Ok, "Uninstaller");
    return true;
}

}  // namespace kf
