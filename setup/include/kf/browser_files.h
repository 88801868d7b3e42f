#pragma once

#include <string>
#include <vector>

namespace kf {

// A file setup writes for a browser, per user, so that it finds the login host and the
// extension of an installation.
struct BrowserFile {
    std::string folder;  // absolute, ending with "/"
    std::string name;
    std::string text;
};

// Chromium's native-messaging host manifest and its external-extension file (which installs
// the packed extension at the browser's next start), in ~/.config/chromium (or under
// XDG_CONFIG_HOME), and Firefox's host manifest in ~/.mozilla/native-messaging-hosts; each
// names the installation in installFolder (ending with "/"). Empty without a home folder.
std::vector<BrowserFile> BrowserFiles(const std::string& installFolder);

// Throws EUnsafeFolder, ENotYoursAlone or EFolderNotOpened as TSafeFolder::Check does when
// one of the browsers' folders could not be written safely; changes nothing.
void CheckBrowserFolders();

// Writes the files through checked folders, made when missing; throws as TSafeFolder does.
void WriteBrowserFiles(const std::string& installFolder);

// Removes the files that still name this installation; those another installation wrote
// since stay.
void RemoveBrowserFiles(const std::string& installFolder);

}  // namespace kf
