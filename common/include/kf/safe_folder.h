#pragma once

#include <sys/types.h>

#include <string>

#include "kf/exception.h"
#include "kf/file_replacement.h"
#include "kf/unique_fd.h"

namespace kf {

// A folder on the way to the one wanted that another user could change, and with it anything
// below: writable by group or others without the sticky bit, owned by someone other than the
// user or root, or a link. Also a path that is not absolute.
class EUnsafeFolder : public Exception {
  public:
    explicit EUnsafeFolder(const std::string& folder);
    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
};

// The wanted folder, or a file in it, cannot be made the user's alone: it is a link, belongs
// to another user, or its permissions cannot be changed.
class ENotYoursAlone : public Exception {
  public:
    explicit ENotYoursAlone(const std::string& path);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A folder on the way cannot be opened or made: a file in its place, no permission.
class EFolderNotOpened : public Exception {
  public:
    explicit EFolderNotOpened(const std::string& folder);
};

// A folder reached from "/" one folder at a time, each opened without following a link and
// checked through the descriptor it was opened with; files are written through the last
// one's descriptor, so that nothing can be swapped in between the check and the use.
class TSafeFolder {
  public:
    // Opens an absolute folder, making the missing ones, with mode 0700 whatever the umask.
    // Every folder above it must be a real folder of the user's or root's that group and
    // others cannot write unless it is sticky (else EUnsafeFolder naming that folder); the
    // folder itself must be the user's own and loses the write permission of group and
    // others (else ENotYoursAlone naming the path as given). EFolderNotOpened otherwise.
    static TSafeFolder Open(const std::string& path);
    // Throws as Open would for the folders of the path that exist, making and changing none.
    static void Check(const std::string& path);

    int Fd() const { return fd_.get(); }
    // The folder's path as walked from "/", ending with "/".
    const std::string& Path() const { return path_; }

    // The replacement of the folder's file `name` with a new one of exactly this mode.
    FileReplacement Replace(const std::string& name, mode_t mode) const;
    // Puts a file of these bytes and exactly this mode in place of `name`, whatever was
    // there, a link included. Throws EFCreateError.
    void WriteFile(const std::string& name, const std::string& bytes, mode_t mode) const;

  private:
    TSafeFolder(UniqueFd fd, std::string path);

    UniqueFd fd_;
    std::string path_;
};

}  // namespace kf
