#pragma once

#include <string>
#include <vector>

namespace kf {

// Writes the "uninst" file: the group folder, then the installation folder twice, then the
// name of every file installed, one a line, each line ended by CR LF. The folder ends with
// "/". Readers of the first three lines alone are not disturbed by the names.
void WriteUninstFile(const std::string& path, const std::string& groupFolder,
                     const std::string& installFolder, const std::vector<std::string>& installed);

// Writes a desktop entry that starts the target with its folder as working folder.
void WriteDesktopEntry(const std::string& path, const std::string& name,
                       const std::string& targetFile);

// Creates the shortcut "name" to the target file in the Start Menu group (Start Menu
// folder + group suffix) and writes "uninst", naming the installed files, beside the
// target. Failures to write "uninst", to create the group or to save the entry are ignored.
void CreateShortcut(const std::string& targetFile, const std::string& name,
                    const std::string& groupSuffix, const std::vector<std::string>& installed);

}  // namespace kf
