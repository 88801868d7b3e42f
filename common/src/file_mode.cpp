#include "kf/file_mode.h"

#include <sys/stat.h>

namespace kf {

mode_t ReplacementMode(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace kf
