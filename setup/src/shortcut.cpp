#include "kf/shortcut.h"

#include <filesystem>
#include <fstream>

#include "kf/setup_folders.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

std::string FolderOf(const std::string& file) {
    return WithSeparator(fs::path(file).parent_path().string());
}

// A string value of a desktop entry: backslashes and line breaks are escaped.
std::string EntryString(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// The program as one quoted argument of an Exec line; "%" would start a field code.
std::string ExecArgument(const std::string& program) {
    std::string out = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    return EntryString(out + "\"");
}

}  // namespace

void WriteUninstFile(const std::string& path, const std::string& groupFolder,
                     const std::string& installFolder, const std::vector<std::string>& installed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << groupFolder << "\r\n" << installFolder << "\r\n" << installFolder << "\r\n";
    for (const auto& name : installed) out << name << "\r\n";
    RemoveOthersWrite(path);
}

void WriteDesktopEntry(const std::string& path, const std::string& name,
                       const std::string& targetFile) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << EntryString(name) << "\n"
        << "Exec=" << ExecArgument(targetFile) << "\n"
        << "Path=" << EntryString(FolderOf(targetFile)) << "\n"
        << "Terminal=false\n";
    RemoveOthersWrite(path);
}

void CreateShortcut(const std::string& targetFile, const std::string& name,
                    const std::string& groupSuffix, const std::vector<std::string>& installed) {
    std::string folder = FolderOf(targetFile);
    std::string group = StartMenuFolder() + groupSuffix;
    WriteUninstFile(folder + "uninst", group, folder, installed);
    // A fresh account may not have an applications folder yet.
    CreateFolderChain(group);
    WriteDesktopEntry(group + "/" + name + ".desktop", name, targetFile);
}

}  // namespace kf
