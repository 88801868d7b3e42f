#include "kf/file_mode.h"

#include <sys/stat.h>

namespace kf {

mode_t ReplacementMode(const std::string& target) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ReplacementMode(target, 0666 & ~mask);
}

mode_t ReplacementMode(const std::string& target, mode_t newFileMode) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    return newFileMode;
}

}  // namespace kf
