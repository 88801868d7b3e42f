#include "kf/shortcut.h"

#include <sys/stat.h>

#include <sstream>

#include "kf/setup_folders.h"

namespace kf {
namespace {

// Readable by the desktop; only the user may change them.
constexpr mode_t kEntryMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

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

void WriteUninstFile(const TSafeFolder& installFolder, const std::string& groupFolder,
                     const std::vector<std::string>& installed) {
    const std::string& folder = installFolder.Path();
    std::string text = groupFolder + "\r\n" + folder + "\r\n" + folder + "\r\n";
    for (const auto& name : installed) text += name + "\r\n";
    installFolder.WriteFile("uninst", text, kEntryMode);
}

void WriteDesktopEntry(const TSafeFolder& group, const ShortcutEntry& shortcut,
                       const std::string& installFolder) {
    std::ostringstream out;
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << EntryString(shortcut.name) << "\n"
        << "Comment=" << EntryString(shortcut.comment) << "\n"
        << "Icon=" << EntryString(installFolder + kIconFile) << "\n"
        << "Exec=" << ExecArgument(installFolder + shortcut.target) << "\n"
        << "Path=" << EntryString(installFolder) << "\n"
        << "Terminal=false\n"
        << "Categories=Utility;\n";
    group.WriteFile(std::string(shortcut.name) + ".desktop", out.str(), kEntryMode);
}

void CreateShortcut(const TSafeFolder& installFolder, const ShortcutEntry& shortcut,
                    const std::string& groupSuffix, const std::vector<std::string>& installed) {
    const std::string group = StartMenuFolder() + groupSuffix;
    // A missing record or entry is all these cost; the installation stands.
    try {
        WriteUninstFile(installFolder, group, installed);
    } catch (const Exception&) {
    }
    try {
        // A fresh account may not have an applications folder yet.
        WriteDesktopEntry(TSafeFolder::Open(group), shortcut, installFolder.Path());
    } catch (const Exception&) {
    }
}

}  // namespace kf
