#include "kf/plain_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kf/file_replacement.h"
#include "kf/unique_fd.h"

namespace kf {
namespace {

bool WriteAllBytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

EFileTooLarge::EFileTooLarge(const std::string& fileName)
    : Exception(FormatMessage("The file %s is too large.", fileName)) {}

std::string ReadRegularFile(const std::string& fileName, std::size_t limit) {
    // Opened without blocking, so that a pipe or a device cannot hold the program up; only a
    // regular file is read.
    UniqueFd file(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError(fileName);
    if (static_cast<std::uint64_t>(st.st_size) > limit) throw EFileTooLarge(fileName);
    std::string bytes;
    char block[8192];
    for (;;) {
        const ssize_t got = ::read(file.get(), block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw EFOpenError(fileName);
        if (got == 0) return bytes;
        // The file may have grown since it was measured.
        if (bytes.size() + static_cast<std::size_t>(got) > limit) throw EFileTooLarge(fileName);
        bytes.append(block, static_cast<std::size_t>(got));
    }
}

void WritePrivateFile(const std::string& fileName, std::string_view bytes) {
    FileReplacement file(fileName, 0600);
    if (file.Error() != 0 || ::fchmod(file.Fd(), 0600) != 0 || !WriteAllBytes(file.Fd(), bytes) ||
        file.Commit() != 0)
        throw EFCreateError(fileName);
}

}  // namespace kf
