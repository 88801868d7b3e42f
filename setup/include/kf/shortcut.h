#pragma once

#include <string>
#include <vector>

#include "kf/safe_folder.h"
#include "kf/setup_payload.h"

namespace kf {

// Writes the "uninst" file into the installation folder: the group folder, then the
// installation folder twice, then the name of every file installed, one a line, each line
// ended by CR LF. Readers of the first three lines alone are not disturbed by the names.
// Throws EFCreateError.
void WriteUninstFile(const TSafeFolder& installFolder, const std::string& groupFolder,
                     const std::vector<std::string>& installed);

// Writes the menu entry "<name>.desktop" into the group: it starts the target in the
// installation folder (ending with "/"), with that folder as working folder, and shows the
// icon installed there. Throws EFCreateError.
void WriteDesktopEntry(const TSafeFolder& group, const ShortcutEntry& shortcut,
                       const std::string& installFolder);

// Creates the shortcut to the installed target in the Start Menu group (Start Menu folder +
// group suffix, made when missing) and writes "uninst", naming the installed files, into the
// installation folder. Failures to write "uninst", to make the group or to save the entry are
// ignored.
void CreateShortcut(const TSafeFolder& installFolder, const ShortcutEntry& shortcut,
                    const std::string& groupSuffix, const std::vector<std::string>& installed);

}  // namespace kf
