#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kf {

enum class FileChoice { Open, Save };

struct FileChooserRequest {
    FileChoice choice = FileChoice::Open;
    std::string title;
    std::string filter;     // "CSV files (*.csv)"
    std::string suggested;  // the file name proposed for saving, in the home folder
};

// The file dialog: the chosen file's path, or nothing when the user cancels. Saving over an
// existing file is confirmed in the dialog.
std::optional<std::string> ChooseFile(const FileChooserRequest& request);

// Tests choose instead of a person; an empty handler restores the dialog.
using FileChooserHandler = std::function<std::optional<std::string>(const FileChooserRequest&)>;
void SetFileChooserHandler(FileChooserHandler handler);

}  // namespace kf
