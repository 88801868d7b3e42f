#pragma once

#include <string>

namespace kf {

// The new contents of a file, written beside it under a temporary name and put in its
// place whole by Commit; until then the old file stays as it was. Without Commit the
// temporary file is removed.
class TReplacement {
  public:
    // Throws EFCreateError when no temporary file can be made beside target.
    explicit TReplacement(const std::string& target);
    ~TReplacement();
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    const std::string& TempName() const { return tempName_; }
    // Flushes the new contents to disk and renames them over the target; throws
    // EFCreateError when that fails.
    void Commit();

  private:
    std::string target_;
    std::string tempName_;
    bool committed_ = false;
};

}  // namespace kf
