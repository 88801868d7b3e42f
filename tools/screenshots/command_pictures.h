#pragma once

#include <filesystem>

namespace kf {
class TForm1;
}

// The main window with its grid's right-click menu open over the second account.
bool SaveGridMenu(kf::TForm1& form, const std::filesystem::path& file);

// The account editor right after importing a browser's password list, with the summary of
// what was imported and what was left out. `work` is a folder for the list.
bool SaveImportSummary(kf::TForm1& form, const std::filesystem::path& work,
                       const std::filesystem::path& file);
