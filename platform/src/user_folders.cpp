#include "kf/user_folders.h"

#include <cstdlib>

namespace kf {

std::string EnvFolder(const char* variable) {
    const char* value = std::getenv(variable);
    std::string folder = value && value[0] == '/' ? value : "";
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string XdgBaseFolder(const char* variable, const char* inHome) {
    std::string folder = EnvFolder(variable);
    if (folder.empty() && !EnvFolder("HOME").empty()) folder = EnvFolder("HOME") + inHome;
    return folder;
}

}  // namespace kf
