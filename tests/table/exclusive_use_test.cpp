// The table opened exclusively, as another process meets it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "table_fixture.h"

extern char** environ;

namespace kf::test {
namespace {

using ComponentTest = TableTest;

// Starts the table_child program with these arguments; its standard output goes to
// `output` when one is given. The child's process id, -1 when it could not start.
pid_t SpawnChild(const std::string& command, const std::string& file, int output = -1) {
    std::string exe = KF_TABLE_CHILD;
    std::string cmd = command, name = file;
    char* argv[] = {exe.data(), cmd.data(), name.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

int WaitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ComponentTest, SecondExclusiveOpenInAnotherProcessIsRefused) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc");
    pid_t child = SpawnChild("open", dir.file("data.dbf"));
    ASSERT_GT(child, 0);
    EXPECT_EQ(WaitExit(child), 32);  // File sharing violation
    AddAccount(t, "ann", "abc");
    EXPECT_EQ(t.RecCount(), 2);
    t.SetActive(false);
    child = SpawnChild("open", dir.file("data.dbf"));
    EXPECT_EQ(WaitExit(child), 0);
}

TEST_F(ComponentTest, LockDiesWithTheProcessThatHeldIt) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    t.SetActive(false);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    pid_t child = SpawnChild("hold", dir.file("data.dbf"), pipe[1]);
    ::close(pipe[1]);
    ASSERT_GT(child, 0);
    // The child says when it holds the table; a child that ended closes the pipe.
    char ready[6] = {};
    const bool held = ::read(pipe[0], ready, 5) == 5 && std::string(ready) == "ready";
    ::close(pipe[0]);
    if (!held) ::kill(child, SIGKILL);
    ASSERT_TRUE(held);
    t.SetActive(true);
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(LastReported().code, 32);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    t.SetActive(true);
    EXPECT_TRUE(t.Active());
}

}  // namespace
}  // namespace kf::test
