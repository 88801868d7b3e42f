#include "kf/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kf/exception.h"
#include "kf/unique_fd.h"
#include "kf/write_all.h"

namespace kf {
namespace {

ssize_t ReadSome(int fd, char* buf, size_t n) {
    ssize_t got;
    do got = ::read(fd, buf, n);
    while (got < 0 && errno == EINTR);
    return got;
}

void CopyBlocks(int in, int out, const std::string& source, const std::string& target) {
    constexpr size_t kBlock = 8192;
    char buf[kBlock];
    for (;;) {
        ssize_t got = ReadSome(in, buf, kBlock);
        if (got < 0) throw EFOpenError(source);
        if (got == 0) return;
        if (!WriteAll(out, buf, static_cast<size_t>(got))) throw EFCreateError(target);
    }
}

UniqueFd OpenSource(const std::string& source) {
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw EFOpenError(source);
    return in;
}

}  // namespace

void CopyFileInto(const std::string& source, int targetFd, const std::string& targetName) {
    CopyBlocks(OpenSource(source).get(), targetFd, source, targetName);
}

void CopyFile(const std::string& source, const std::string& target) {
    UniqueFd in = OpenSource(source);
    struct stat st {};
    mode_t mode = ::fstat(in.get(), &st) == 0 ? (st.st_mode & 0777) : 0644;
    UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (out.get() < 0) throw EFCreateError(target);
    try {
        CopyBlocks(in.get(), out.get(), source, target);
        if (::close(out.release()) != 0) throw EFCreateError(target);
    } catch (const Exception&) {
        // A cut-off copy, say of a program on a full disk, would pass for the real thing.
        ::unlink(target.c_str());
        throw;
    }
}

}  // namespace kf
