#pragma once

#include <pwd.h>
#include <unistd.h>

#include <string>

namespace kf::test {

// Only root can give a file to another user; a test that needs one skips otherwise, saying
// why with this text.
inline constexpr const char* kNoOtherUser =
    "not root: cannot give a folder to another user (nobody) with chown";
inline bool CanGiveToOtherUser() {
    return ::geteuid() == 0;
}

// Gives the file or folder to the user "nobody", as if another local user had made it.
inline bool GiveToOtherUser(const std::string& path) {
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    return ::lchown(path.c_str(), uid, gid) == 0;
}

}  // namespace kf::test
