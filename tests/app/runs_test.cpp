// Real runs of the program, each from a program folder of its own, sharing one user's
// private folder: what each run leaves there when it ends or is ended.
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <csignal>
#include <deque>
#include <filesystem>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "other_user.h"
#include "temp_dir.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;
// A file in a run's folder, as the page and its files are during a connection.
const std::string kRunFile = "signup.html";

class RunsTest : public ::testing::Test {
  protected:
    struct Run {
        std::unique_ptr<TempDir> program = std::make_unique<TempDir>();
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        std::string folder;  // its run folder

        void Signal(int sig) const { ::kill(static_cast<pid_t>(process->processId()), sig); }
        bool Ended() { return process->waitForFinished(30000); }
    };

    ~RunsTest() override {
        for (Run& run : runs_) {
            if (run.process->state() == QProcess::NotRunning) continue;
            run.Signal(SIGKILL);
            run.process->waitForFinished(30000);
        }
    }

    // Starts the program from a program folder of its own, as the build lays one out; returns
    // it once its run folder holds the index.
    Run& Start() {
        Run& run = runs_.emplace_back();
        for (const auto& entry : fs::directory_iterator(KF_PROGRAM_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name != "keyfarer.exe" && name != "data.idx" && name != "help.hlp" &&
                entry.path().extension() != ".sub")
                continue;
            const fs::path to = run.program->path() / name;
            std::error_code ec;
            fs::create_hard_link(entry.path(), to, ec);
            if (ec) fs::copy_file(entry.path(), to);
        }
        run.process->setProcessEnvironment(env_);
        run.process->setProcessChannelMode(QProcess::ForwardedChannels);
        const std::set<std::string> before = RunFolders();
        run.process->start(QString::fromStdString(run.program->file("keyfarer.exe")), {});
        EXPECT_TRUE(run.process->waitForStarted(30000));
        for (int i = 0; i < 1200 && run.folder.empty(); ++i) {
            QTest::qWait(50);
            for (const std::string& folder : RunFolders())
                if (!before.count(folder)) run.folder = folder;
        }
        EXPECT_FALSE(run.folder.empty()) << "the run made no folder";
        // A file of the run's own.
        if (!run.folder.empty()) WriteFileBytes(run.folder + kRunFile, "the run's");
        return run;
    }

    std::set<std::string> RunFolders() const {
        std::set<std::string> folders;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(private_, ec))
            if (entry.path().filename().string().starts_with("run-"))
                folders.insert(entry.path().string() + "/");
        return folders;
    }

    static QProcessEnvironment Environment(const TempDir& runtime) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(runtime.file("config")));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    TempDir runtime_;
    // What the runs are started with, and the private folder where that puts their folders.
    QProcessEnvironment env_ = Environment(runtime_);
    fs::path private_ = runtime_.path() / ("keyfarer-" + std::to_string(geteuid()));
    std::deque<Run> runs_;
};

TEST_F(RunsTest, RunsFromTwoProgramFoldersKeepEachOthersFilesAndSignalsClearThem) {
    Run& first = Start();
    Run& second = Start();
    ASSERT_FALSE(first.folder.empty());
    ASSERT_FALSE(second.folder.empty());
    EXPECT_NE(first.folder, second.folder);
    EXPECT_TRUE(fs::exists(first.folder + kRunFile)) << "the second start kept it";

    second.Signal(SIGHUP);
    ASSERT_TRUE(second.Ended());
    EXPECT_FALSE(fs::exists(second.folder));
    EXPECT_TRUE(fs::exists(first.folder + kRunFile)) << "the second run's end kept it";

    first.Signal(SIGQUIT);
    ASSERT_TRUE(first.Ended());
    EXPECT_FALSE(fs::exists(first.folder));
    EXPECT_EQ(RunFolders(), std::set<std::string>{});
}

TEST_F(RunsTest, TheFolderOfAKilledRunIsGoneAfterTheNextStart) {
    Run& killed = Start();
    ASSERT_FALSE(killed.folder.empty());
    killed.Signal(SIGKILL);
    ASSERT_TRUE(killed.Ended());
    ASSERT_TRUE(fs::exists(killed.folder + kRunFile)) << "a killed run cleans nothing up";

    Run& next = Start();
    EXPECT_FALSE(fs::exists(killed.folder));
    next.Signal(SIGTERM);
    ASSERT_TRUE(next.Ended());
    EXPECT_EQ(RunFolders(), std::set<std::string>{});
}

// Without a runtime folder the private folder has a fixed name in the shared temporary
// folder, which any local user can make first.
TEST_F(RunsTest, WhenAnotherUserHoldsTheSharedNameTheRunsKeepTheirFilesInTheCacheFolder) {
    if (!CanGiveToOtherUser()) GTEST_SKIP() << kNoOtherUser;
    const fs::path taken = runtime_.path() / "tmp" / ("keyfarer-" + std::to_string(geteuid()));
    fs::create_directories(taken);
    fs::permissions(taken, fs::perms::all);
    ASSERT_TRUE(GiveToOtherUser(taken.string()));
    env_.remove("XDG_RUNTIME_DIR");
    env_.insert("TMPDIR", QString::fromStdString(runtime_.file("tmp")));
    env_.insert("XDG_CACHE_HOME", QString::fromStdString(runtime_.file("cache")));
    private_ = runtime_.path() / "cache" / "keyfarer";

    Run& run = Start();
    ASSERT_FALSE(run.folder.empty());
    EXPECT_EQ(fs::status(private_).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(taken));
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(RunFolders(), std::set<std::string>{});
}

}  // namespace
}  // namespace kf::test
