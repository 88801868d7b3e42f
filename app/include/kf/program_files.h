#pragma once

namespace kf {

// Files of the program folder, which is the current folder while the program runs.
inline constexpr const char* kTableFileName = "data.dbf";
inline constexpr const char* kTableBackupName = "data.old";
inline constexpr const char* kArchiveFileName = "data.idx";
inline constexpr const char* kHelpFileName = "help.hlp";

// Said when the archive or its connection page template is missing.
inline constexpr const char* kMissingFilesText =
    "Some files are missing. Please reinstall the program.";

}  // namespace kf
