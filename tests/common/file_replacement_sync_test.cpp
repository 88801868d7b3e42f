// Whether a replacement lasts through a power cut cannot be seen from the files alone: this
// program's fsync notes what it flushes, and when, before the system flushes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "kf/file_replacement.h"
#include "temp_dir.h"

namespace {

struct Flush {
    std::string path;
    std::string target;  // the target's contents at the time
    bool operator==(const Flush&) const = default;
};

std::string g_target;
std::vector<Flush> g_flushes;

}  // namespace

extern "C" int fsync(int fd) {
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    if (n > 0 && !g_target.empty()) {
        std::error_code ec;
        const bool exists = std::filesystem::exists(g_target, ec);
        g_flushes.push_back({path, exists ? kf::test::ReadFileBytes(g_target) : "(none)"});
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace kf {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFileBytes;

void WriteAll(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Runs in a folder of its own and goes back when done.
class InFolder {
  public:
    explicit InFolder(const fs::path& folder) : before_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(before_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    fs::path before_;
};

TEST(FileReplacementSync, TheNewFileIsFlushedBeforeTheRenameAndItsFolderAfter) {
    enum class Write { ThroughFd, ByName, ThroughReleasedFd };
    struct Case {
        const char* name;
        Write write;
        bool relative;  // the target named in the current folder
        bool existing;
        bool inFolder = false;  // made through the folder's descriptor
    };
    const Case cases[] = {
        {"written through its descriptor", Write::ThroughFd, false, true},
        {"a new file", Write::ThroughFd, false, false},
        {"written by name", Write::ByName, false, true},
        {"written through a released descriptor", Write::ThroughReleasedFd, false, true},
        {"named in the current folder", Write::ThroughFd, true, true},
        {"in a folder's descriptor", Write::ThroughFd, false, true, true},
        {"in a folder's descriptor, released", Write::ThroughReleasedFd, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = fs::canonical(dir.path());
        InFolder here(c.relative ? folder : fs::current_path());
        const std::string target = c.relative ? "target" : (folder / "target").string();
        if (c.existing) WriteFileBytes(target, "old");
        g_target = target;
        g_flushes.clear();
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folderFd, 0);
        {
            FileReplacement replacement =
                c.inFolder ? FileReplacement(folderFd, folder.string() + "/", "target", 0644)
                           : FileReplacement(target);
            ASSERT_EQ(replacement.Error(), 0);
            const std::string temp =
                (folder / fs::path(replacement.TempName()).filename()).string();
            int released = -1;
            switch (c.write) {
                case Write::ThroughFd:
                    WriteAll(replacement.Fd(), "new");
                    break;
                case Write::ByName:
                    WriteFileBytes(replacement.TempName(), "new");
                    break;
                case Write::ThroughReleasedFd:
                    released = replacement.ReleaseFd();
                    WriteAll(released, "new");
                    break;
            }
            ASSERT_EQ(replacement.Commit(), 0);
            if (released >= 0) ::close(released);
            const std::string before = c.existing ? "old" : "(none)";
            EXPECT_EQ(g_flushes, (std::vector<Flush>{{temp, before}, {folder.string(), "new"}}));
        }
        ::close(folderFd);
        g_target.clear();
    }
}

// A file made again from others (an index) is only put in place whole: nothing is flushed.
TEST(FileReplacementSync, WithoutFlushTheNewFileIsPutInPlaceAndNothingIsFlushed) {
    for (const bool released : {false, true}) {
        SCOPED_TRACE(released ? "written through a released descriptor" : "through its own");
        TempDir dir;
        const std::string target = (fs::canonical(dir.path()) / "target").string();
        WriteFileBytes(target, "old");
        g_target = target;
        g_flushes.clear();
        {
            FileReplacement replacement(target);
            ASSERT_EQ(replacement.Error(), 0);
            const int fd = released ? replacement.ReleaseFd() : replacement.Fd();
            WriteAll(fd, "new");
            ASSERT_EQ(replacement.Commit(FileReplacement::Flush::None), 0);
            if (released) ::close(fd);
        }
        EXPECT_EQ(g_flushes, std::vector<Flush>{});
        EXPECT_EQ(test::ReadFileBytes(target), "new");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
        g_target.clear();
    }
}

}  // namespace
}  // namespace kf
