#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "kf/process_guard.h"
#include "temp_dir.h"

namespace kf {
namespace {

// Runs body in a child process and returns its wait status.
template <typename Body>
int InChild(Body body) {
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(ProcessGuardTest, HardenedProcessDumpsNoCore) {
    int status = InChild([] {
        HardenProcess();
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        _exit(prctl(PR_GET_DUMPABLE) == 0 && core.rlim_cur == 0 && core.rlim_max == 0 ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessGuardTest, SecretFileGoesOnSignalAndExit) {
    test::TempDir dir;
    struct Case {
        int signal;  // 0 = std::exit
    };
    for (Case c : {Case{SIGTERM}, Case{SIGINT}, Case{0}}) {
        const std::string page = dir.file("signup.html");
        test::WriteFileBytes(page, "password");
        int status = InChild([&] {
            GuardSecretFile(page);
            if (c.signal) raise(c.signal);
            std::exit(3);
        });
        EXPECT_FALSE(std::filesystem::exists(page)) << "signal " << c.signal;
        if (c.signal)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal);
        else
            EXPECT_TRUE(WIFEXITED(status));  // the leak checker may change the code
    }
}

TEST(ProcessGuardTest, NewestFilesAreGuardedWhenManyWereGiven) {
    test::TempDir dir;
    const std::string last = dir.file("last.html");
    int status = InChild([&] {
        for (int i = 0; i < 10; ++i) GuardSecretFile(dir.file("old" + std::to_string(i)));
        test::WriteFileBytes(last, "password");
        GuardSecretFile(last);
        raise(SIGTERM);
    });
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(std::filesystem::exists(last));
}

}  // namespace
}  // namespace kf
