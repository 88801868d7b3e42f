#pragma once

#include <sys/types.h>

#include <string>

namespace kf {

// New contents for a file, written beside it under a temporary name and renamed over it whole
// by Commit: until the rename, and after any failure before it, the file stays exactly as it
// was. Without a Commit the new file is removed. Failures are errno values, so that each
// caller reports them in its own way (the table engine has no exceptions).
class FileReplacement {
  public:
    // The new file keeps the target's permissions; without a target it gets those of any
    // new file, or newFileMode when given (ReplacementMode).
    explicit FileReplacement(std::string target);
    FileReplacement(std::string target, mode_t newFileMode);
    // The new file gets exactly `mode`, whatever file was there: it is set before any byte is
    // written, so the contents are never readable under a looser one.
    static FileReplacement WithMode(std::string target, mode_t mode);
    // The file `name` of an open folder, made, renamed and flushed through the folder's
    // descriptor: no link is followed, and nothing put in the folder's place is written to.
    // The new file gets exactly `mode`; folderPath (ending in '/') names the folder in Target
    // and TempName.
    FileReplacement(int folderFd, const std::string& folderPath, const std::string& name,
                    mode_t mode);
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    ~FileReplacement();

    // 0 when the new file was made, else the errno of the failure.
    int Error() const { return error_; }
    const std::string& Target() const { return target_; }
    const std::string& TempName() const { return tempName_; }
    // The new file, open for reading and writing; -1 once released or committed.
    int Fd() const { return fd_; }
    // Hands the descriptor to the caller, who closes it; Commit still renames the file.
    int ReleaseFd();
    // How far a commit takes the new contents: through a power cut, or, for a file that is
    // made again from others (an index), only whole in place of the old one.
    enum class Flush { ToDisk, None };

    // Flushes the new file to the disk (also when its descriptor was released) and closes it
    // when still held here, renames it over the target and flushes the target's folder, so
    // that the rename outlasts a power cut; with Flush::None only closes and renames.
    // Returns 0 or the errno of the failure. After a failure before the rename the new file
    // is removed with this object; a failure to flush the folder is reported with the new
    // contents already in place.
    int Commit(Flush flush = Flush::ToDisk);

  private:
    struct ExactMode {};
    FileReplacement(std::string target, mode_t mode, ExactMode);
    void Make(mode_t mode);
    void MakeInFolder(mode_t mode);
    int SyncFolder() const;

    std::string target_;
    std::string tempName_;
    // The folder the names below are taken in: the current one for a target named by path,
    // else the folder's own descriptor, held here.
    int folderFd_;
    std::string targetAt_;
    std::string tempAt_;
    int fd_ = -1;
    int error_ = 0;
    bool committed_ = false;
};

// The steps of a commit, for the tests that stop a process between them: the new file
// written, flushed to the disk, renamed over the target, its folder flushed.
enum class ReplaceStep { Written, Flushed, Renamed, FolderFlushed };
using ReplaceStepHook = void (*)(ReplaceStep step, const std::string& target);
void SetReplaceStepHook(ReplaceStepHook hook);

// Removes the file and flushes its folder, so that the removal outlasts a power cut. 0 when
// the file is gone (also when there was none), else the errno of the failure.
int RemoveDurably(const std::string& name);

}  // namespace kf
