#pragma once

#include <filesystem>
#include <functional>

namespace kf {
class TForm1;
class Tfedit;
}  // namespace kf

// Opens the account editor as Edit List does, runs `pictures` while it is up and closes it;
// gives what `pictures` gives.
bool WithEditor(kf::TForm1& form, const std::function<bool(kf::Tfedit&)>& pictures);

// The main window with its grid's right-click menu open over the second account.
bool SaveGridMenu(kf::TForm1& form, const std::filesystem::path& file);

// The account editor right after importing a browser's password list, with the summary of
// what was imported and what was left out. `work` is a folder for the list.
bool SaveImportSummary(kf::TForm1& form, const std::filesystem::path& work,
                       const std::filesystem::path& file);
