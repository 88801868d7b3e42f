#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kf/process_guard.h"
#include "kf/run_folder.h"
#include "kf/unique_fd.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kRunFiles = {"signup.html", "index.ndx", "kfconnect.css"};

// A run of its own in a child process: it makes its run folder, writes the run's files into
// it and says where; then it waits for the word to end normally, unless a signal ends it.
class ChildRun {
  public:
    ChildRun() {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            HardenProcess();  // as the program does: SIGQUIT leaves no core file
            const std::string folder = RunFolder();
            for (const auto& name : kRunFiles) test::WriteFileBytes(folder + name, "password");
            if (write(up[1], folder.c_str(), folder.size()) < 0) _exit(9);
            close(up[1]);
            char word = 0;
            if (read(down[0], &word, 1) == 1 && word == 'x') std::exit(0);
            _exit(8);
        }
        close(up[1]);
        close(down[0]);
        toChild_ = down[1];
        char buffer[4096];
        for (ssize_t n; (n = read(up[0], buffer, sizeof buffer)) > 0;)
            folder_.append(buffer, static_cast<std::size_t>(n));
        close(up[0]);
    }
    ~ChildRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (toChild_ >= 0) close(toChild_);
    }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    const std::string& Folder() const { return folder_; }
    void Signal(int sig) { kill(pid_, sig); }
    void Exit() {
        const char word = 'x';
        ASSERT_EQ(write(toChild_, &word, 1), 1);
    }
    // The wait status.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    std::string folder_;
};

class RunFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", base_.path().c_str(), 1); }
    void TearDown() override {
        RemoveRunFolder();
        unsetenv("XDG_RUNTIME_DIR");
    }
    std::string Private() const { return base_.file("keyfarer-" + std::to_string(geteuid())); }
    static bool HoldsRunFiles(const std::string& folder) {
        for (const auto& name : kRunFiles)
            if (!fs::exists(folder + name)) return false;
        return true;
    }
    test::TempDir base_;
};

TEST_F(RunFolderTest, EachRunHasAPrivateFolderOfItsOwn) {
    const std::string folder = RunFolder();
    EXPECT_EQ(folder.rfind(Private() + "/run-", 0), 0u) << folder;
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(RunFolder(), folder);
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    test::WriteFileBytes(folder + "signup.html", "password");
    RemoveRunFolder();
    EXPECT_FALSE(fs::exists(folder));
    const std::string next = RunFolder();
    EXPECT_NE(next, folder);
    EXPECT_TRUE(fs::is_directory(next));
}

// The page with the password never goes into a runtime folder that others can open.
TEST_F(RunFolderTest, ARuntimeFolderOpenToOthersIsNotUsed) {
    test::TempDir shared;
    ASSERT_EQ(chmod(base_.path().c_str(), 0755), 0);
    test::ScopedEnv tmp("TMPDIR", shared.path().string());
    const std::string folder = RunFolder();
    RemoveRunFolder();
    EXPECT_EQ(folder.rfind(shared.file("keyfarer-" + std::to_string(geteuid())) + "/run-", 0), 0u)
        << folder;
    EXPECT_FALSE(fs::exists(Private()));
}

TEST_F(RunFolderTest, CleanUpSignalsAndExitRemoveEveryFileOfTheRun) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, 0}) {
        SCOPED_TRACE(sig == 0 ? std::string("exit") : strsignal(sig));
        ChildRun run;
        ASSERT_TRUE(HoldsRunFiles(run.Folder()));
        if (sig == 0)
            run.Exit();
        else
            run.Signal(sig);
        const int status = run.Wait();
        EXPECT_FALSE(fs::exists(run.Folder()));
        if (sig == 0) {
            EXPECT_TRUE(WIFEXITED(status));  // the leak checker may change the code
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), sig);
        }
    }
}

TEST_F(RunFolderTest, NextRunRemovesTheFolderOfARunThatWasKilled) {
    ChildRun killed;
    killed.Signal(SIGKILL);
    killed.Wait();
    ASSERT_TRUE(HoldsRunFiles(killed.Folder())) << "a killed run cleans nothing up";
    // Earlier versions kept their files in the private folder itself.
    test::WriteFileBytes(Private() + "/signup.html", "password");

    ChildRun next;
    EXPECT_FALSE(fs::exists(killed.Folder()));
    EXPECT_FALSE(fs::exists(Private() + "/signup.html"));
    EXPECT_TRUE(HoldsRunFiles(next.Folder()));
    next.Exit();
    next.Wait();
}

// A running program listens for the browser on a socket in the private folder itself.
TEST_F(RunFolderTest, NextRunLeavesTheSocketOfARunningProgram) {
    RunFolder();
    RemoveRunFolder();
    const std::string path = Private() + "/login";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    ChildRun next;
    EXPECT_TRUE(fs::is_socket(path));
    next.Exit();
    next.Wait();
}

TEST_F(RunFolderTest, RunsThatLiveKeepEachOthersFiles) {
    ChildRun first;
    {
        ChildRun second;
        EXPECT_NE(second.Folder(), first.Folder());
        EXPECT_TRUE(HoldsRunFiles(first.Folder()));
        second.Signal(SIGTERM);
        second.Wait();
        EXPECT_FALSE(fs::exists(second.Folder()));
    }
    RunFolder();  // this process starts a run as well
    RemoveRunFolder();
    EXPECT_TRUE(HoldsRunFiles(first.Folder()));
    first.Exit();
    first.Wait();
    EXPECT_FALSE(fs::exists(first.Folder()));
}

TEST_F(RunFolderTest, ForkedChildLeavesTheFolderToItsRun) {
    const std::string folder = RunFolder();
    test::WriteFileBytes(folder + "signup.html", "password");
    for (int sig : {0, SIGTERM}) {
        const pid_t child = fork();
        if (child == 0) {
            if (sig) raise(sig);
            std::exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(fs::exists(folder + "signup.html")) << sig;
    }
}

}  // namespace
}  // namespace kf
