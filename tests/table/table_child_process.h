#pragma once

// The table_child program (table_child.cpp) as the tests run it: another process on a table.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace kf::test {

// Starts table_child with these arguments; its standard output (and its standard error, when
// `errorsToo`) goes to `output` when one is given. The child's process id, -1 when it could
// not start.
inline pid_t SpawnChild(std::vector<std::string> args, int output = -1, bool errorsToo = false) {
    std::string exe = KF_TABLE_CHILD;
    std::vector<char*> argv{exe.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    if (output >= 0 && errorsToo) posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// How a child ended: its exit code, or the signal that killed it.
struct ChildEnd {
    int exitCode = -1;  // -1 when it did not exit
    int signal = 0;     // 0 when it was not killed
    std::string output;
};

inline ChildEnd WaitChild(pid_t pid) {
    int status = 0;
    ChildEnd end;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return end;
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

// Runs table_child to its end, with what it wrote to its standard output and error.
inline ChildEnd RunChild(const std::vector<std::string>& args) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return {};
    const pid_t pid = SpawnChild(args, pipe[1], true);
    ::close(pipe[1]);
    std::string output;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    ChildEnd end = WaitChild(pid);
    end.output = output;
    return end;
}

// A child that holds the table (table_child hold or hold-shared) until it is destroyed.
class HoldingChild {
  public:
    HoldingChild(const std::string& command, const std::string& file) {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) return;
        pid_ = SpawnChild({command, file}, pipe[1]);
        ::close(pipe[1]);
        // The child says when it holds the table; a child that ended closes the pipe.
        char ready[6] = {};
        holds_ = pid_ > 0 && ::read(pipe[0], ready, 5) == 5 && std::string(ready) == "ready";
        ::close(pipe[0]);
    }
    ~HoldingChild() { Stop(); }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    bool Holds() const { return holds_; }
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        holds_ = false;
    }

  private:
    pid_t pid_ = -1;
    bool holds_ = false;
};

}  // namespace kf::test
