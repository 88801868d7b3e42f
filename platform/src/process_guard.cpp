#include "kf/process_guard.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace kf {
namespace {

constexpr std::size_t kMaxFiles = 4;
constexpr std::size_t kMaxPath = 4096;

// Fixed storage: the signal handler may read it without allocating.
std::array<std::array<char, kMaxPath>, kMaxFiles> guarded{};
volatile std::sig_atomic_t guardedCount = 0;

void OnSignal(int sig) {
    RemoveSecretFiles();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void InstallHandlersOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(RemoveSecretFiles);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, OnSignal);
}

}  // namespace

void HardenProcess() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void GuardSecretFile(const std::string& path) {
    InstallHandlersOnce();
    if (path.size() >= kMaxPath) return;
    for (int i = 0; i < guardedCount; ++i)
        if (path == guarded[i].data()) return;
    // When full, the oldest path gives way to the newest.
    static std::size_t next = 0;
    std::memcpy(guarded[next].data(), path.c_str(), path.size() + 1);
    next = (next + 1) % kMaxFiles;
    if (static_cast<std::size_t>(guardedCount) < kMaxFiles) guardedCount = guardedCount + 1;
}

void RemoveSecretFiles() {
    for (int i = 0; i < guardedCount; ++i) {
        const char* path = guarded[i].data();
        int fd = open(path, O_WRONLY | O_TRUNC | O_NOFOLLOW);
        if (fd >= 0) close(fd);
        unlink(path);
    }
}

}  // namespace kf
