#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace kf::test {

// Caps the size of the files this process may write, as a full disk would; writes past the
// cap fail instead of raising the signal that would end the process.
class FileSizeCap {
  public:
    explicit FileSizeCap(std::uintmax_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit capped = old_;
        capped.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

  private:
    rlimit old_{};
    void (*signal_)(int);
};

}  // namespace kf::test
