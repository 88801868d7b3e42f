#include "kf/run_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kf/temp_folder.h"
#include "kf/unique_fd.h"

namespace kf {
namespace {

constexpr std::size_t kMaxPath = 4096;
// Held while run folders are made and cleared, so a folder is never taken for a dead run's
// between its making and its locking.
constexpr const char* kLockName = "lock";
constexpr const char* kRunPrefix = "run-";
constexpr std::array kCleanUpSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Fixed storage: the signal handlers read it without allocating.
std::array<char, kMaxPath> runPath{};
volatile std::sig_atomic_t runFd = -1;  // the run folder, open and locked
volatile pid_t runOwner = 0;            // forked children leave the folder to their parent

bool IsDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Empties a file before removing it: a page with a password is not left readable through an
// open handle or another link.
bool Wipe(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return ::unlinkat(folder, name, 0) == 0 || ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

// Removes every entry of the open folder, without allocating. Removing entries while reading
// the folder may hide others from the reading, so it reads again until a pass removes nothing.
void EmptyFolder(int folder) {
    alignas(dirent64) char buffer[4096];
    for (bool removed = true; removed;) {
        removed = false;
        ::lseek(folder, 0, SEEK_SET);
        for (ssize_t n; (n = ::getdents64(folder, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                if (!IsDotEntry(entry->d_name) && Wipe(folder, entry->d_name)) removed = true;
            }
        }
    }
}

void OnCleanUpSignal(int sig) {
    if (::getpid() == runOwner) RemoveRunFolder();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void RemoveAtExit() {
    if (::getpid() == runOwner) RemoveRunFolder();
}

void InstallHandlersOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(RemoveAtExit);
    for (int sig : kCleanUpSignals) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        // A run started to ignore hang-ups (nohup) goes on ignoring them.
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnCleanUpSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

// Removes the folders of runs that no longer hold their lock, and loose files of earlier
// versions that kept their files in the private folder itself. Sockets stay: running
// programs listen there.
void ClearDeadRuns(int base) {
    UniqueFd listed(::dup(base));
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(listed.get()), ::closedir);
    if (!folder) return;
    listed.release();  // closed with the folder stream
    while (const dirent* entry = ::readdir(folder.get())) {
        const char* name = entry->d_name;
        if (IsDotEntry(name) || std::strcmp(name, kLockName) == 0) continue;
        if (std::strncmp(name, kRunPrefix, std::strlen(kRunPrefix)) != 0) {
            if (entry->d_type != DT_DIR && entry->d_type != DT_SOCK) Wipe(base, name);
            continue;
        }
        UniqueFd run(::openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (run.get() < 0 || ::flock(run.get(), LOCK_EX | LOCK_NB) != 0) continue;
        EmptyFolder(run.get());
        ::unlinkat(base, name, AT_REMOVEDIR);
    }
}

// Blocks the clean-up signals while the run folder changes hands.
class CleanUpSignalsBlocked {
  public:
    CleanUpSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kCleanUpSignals) sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~CleanUpSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    CleanUpSignalsBlocked(const CleanUpSignalsBlocked&) = delete;
    CleanUpSignalsBlocked& operator=(const CleanUpSignalsBlocked&) = delete;

  private:
    sigset_t old_;
};

}  // namespace

ERunFolderNotMade::ERunFolderNotMade(const std::string& folder)
    : Exception("Cannot create folder " + folder) {}

std::string RunFolder() {
    if (runFd >= 0) return runPath.data();
    const std::string base = PrivateTempFolder();
    UniqueFd baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    UniqueFd lock(
        ::openat(baseFd.get(), kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (baseFd.get() < 0 || lock.get() < 0 || ::flock(lock.get(), LOCK_EX) != 0)
        throw ERunFolderNotMade(base);
    ClearDeadRuns(baseFd.get());

    std::string path = base + kRunPrefix + "XXXXXX";
    if (path.size() + 1 >= kMaxPath || !::mkdtemp(path.data())) throw ERunFolderNotMade(path);
    UniqueFd run(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (run.get() < 0 || ::flock(run.get(), LOCK_EX | LOCK_NB) != 0) {
        ::rmdir(path.c_str());
        throw ERunFolderNotMade(path);
    }
    path += '/';
    InstallHandlersOnce();
    CleanUpSignalsBlocked blocked;
    std::memcpy(runPath.data(), path.c_str(), path.size() + 1);
    runOwner = ::getpid();
    runFd = run.release();
    return path;
}

void RemoveRunFolder() {
    CleanUpSignalsBlocked blocked;
    const int fd = runFd;
    if (fd < 0) return;
    runFd = -1;
    EmptyFolder(fd);
    ::rmdir(runPath.data());
    ::close(fd);
}

}  // namespace kf
