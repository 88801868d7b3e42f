#include "kf/update_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kf/exception.h"

namespace kf {
namespace {

bool SyncFile(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace

TReplacement::TReplacement(const std::string& target) : target_(target) {
    std::string pattern = target + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw EFCreateError(pattern);
    ::close(fd);
    tempName_ = name.data();
}

TReplacement::~TReplacement() {
    if (!committed_) std::remove(tempName_.c_str());
}

void TReplacement::Commit() {
    if (!SyncFile(tempName_) || std::rename(tempName_.c_str(), target_.c_str()) != 0)
        throw EFCreateError(target_);
    committed_ = true;
}

}  // namespace kf
