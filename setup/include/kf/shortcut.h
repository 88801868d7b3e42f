#pragma once

#include <string>

namespace kf {

// Writes the "uninst" file: the group folder, then the installation folder twice, each
// line ended by CR LF. The folder ends with "/".
void WriteUninstFile(const std::string& path, const std::string& groupFolder,
                     const std::string& installFolder);

// Writes a desktop entry that starts the target with its folder as working folder.
void WriteDesktopEntry(const std::string& path, const std::string& name,
                       const std::string& targetFile);

// Creates the shortcut "name" to the target file in the Start Menu group (Start Menu
// folder + group suffix) and writes "uninst" beside the target. Failures to write
// "uninst", to create the group or to save the entry are ignored.
void CreateShortcut(const std::string& targetFile, const std::string& name,
                    const std::string& groupSuffix);

}  // namespace kf
