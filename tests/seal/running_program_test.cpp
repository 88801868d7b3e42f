// The real program on a sealed list, typed at on a screen of its own: while it runs, after it
// is killed outright and after it closes, no regular file anywhere it writes holds an
// account's user name, password or note, nor the access password, plain or scrambled.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "account_table_fixture.h"
#include "kf/list_store.h"
#include "kf/record_scrambler.h"
#include "secret_search.h"
#include "vnc_client.h"
#include "wait_for.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kAccess = "opensesame7";
const std::vector<std::string> kSecrets = {"jane.doe@example.com", "Hunter2!Secret",
                                           "recovery code 5521", kAccess};

// Whether the process holds an in-memory file of that name: the table and its index live in
// such files once the list is open.
bool HoldsMemoryFile(qint64 pid, const std::string& name) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (fs::read_symlink(fd.path(), ec).string().starts_with("/memfd:" + name)) return true;
    return false;
}

class RunningProgramTest : public AccountTableTest {
  protected:
    void SetUp() override {
        AccountTableTest::SetUp();
        for (const char* sub : {"home", "program", "tmp", "runtime", "config", "cache"})
            fs::create_directories(dir.path() / sub);
        fs::permissions(dir.path() / "runtime", fs::perms::owner_all);
        for (const auto& entry : fs::directory_iterator(KF_PROGRAM_DIR))
            fs::copy(entry.path(), Program() / entry.path().filename(),
                     fs::copy_options::recursive);
        fs::remove(Program() / "data.dbf");
        SealedList();
    }

    fs::path Program() const { return dir.path() / "program"; }

    // A list of one account, sealed under the access password as the program seals it.
    void SealedList() {
        TListStore store(Program().string());
        TTzDbf t("misdatos");
        SetUpAccountTable(t, "data.dbf");
        t.SetDbfFileName("data.dbf");
        t.SetDbfDescriptor(store.Descriptor());
        t.SetActive(true);
        t.SetEncrypt(EncryptProc, DecryptProc);
        t.ClearRecord();
        t.SetCField("username", kSecrets[0]);
        t.SetCField("password", kSecrets[1]);
        t.SetCField("service", "demo");
        t.SetCField("notes", kSecrets[2]);
        t.SetCField("pw", kAccess);
        t.Append();
        t.FlushHeader();
        store.SealWith(kAccess);
    }

    // Starts the program and types the access password at its first window; returns once the
    // list is open in memory.
    void Start() {
        const int port = FreePort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", QString("vnc:size=640x480:port=%1").arg(port));
        env.insert("ASAN_OPTIONS", "detect_leaks=0");  // Qt's vnc platform leaks at exit
        for (const auto& [name, sub] : {std::pair{"HOME", "home"},
                                        {"TMPDIR", "tmp"},
                                        {"XDG_RUNTIME_DIR", "runtime"},
                                        {"XDG_CONFIG_HOME", "config"},
                                        {"XDG_CACHE_HOME", "cache"}})
            env.insert(name, QString::fromStdString((dir.path() / sub).string()));
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
        program_.start(QString::fromStdString((Program() / "keyfarer.exe").string()), {});
        ASSERT_TRUE(program_.waitForStarted(10000));
        ASSERT_TRUE(screen_.Connect(port, 20s));
        // Keys typed before the dialog is up are lost: type until the list opens.
        const bool opened = WaitFor(
            [this] {
                if (HoldsMemoryFile(program_.processId(), "index.ndx")) return true;
                for (const char* c = kAccess; *c; ++c)
                    screen_.Press({static_cast<std::uint32_t>(*c)});
                screen_.Press({kKeyReturn});
                return WaitFor(
                    [this] { return HoldsMemoryFile(program_.processId(), "index.ndx"); }, 5s);
            },
            60s);
        ASSERT_TRUE(opened) << "the list did not open";
    }

    std::vector<std::string> Leaks() const {
        return FilesHoldingSecrets({dir.path(), "/dev/shm"}, kSecrets);
    }

    void End(int signal) {
        ::kill(static_cast<pid_t>(program_.processId()), signal);
        ASSERT_TRUE(program_.waitForFinished(20000));
    }

    QProcess program_;
    VncClient screen_;
};

TEST_F(RunningProgramTest, NoFileHoldsASecretWhileItRunsOrAfterAKill) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Leaks(), std::vector<std::string>{});
    End(SIGKILL);
    EXPECT_EQ(Leaks(), std::vector<std::string>{});
}

TEST_F(RunningProgramTest, NoFileHoldsASecretAfterItCloses) {
    ASSERT_NO_FATAL_FAILURE(Start());
    End(SIGTERM);
    EXPECT_EQ(Leaks(), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(Program() / "data.seal"));
    EXPECT_FALSE(fs::exists(Program() / "data.dbf"));
}

}  // namespace
}  // namespace kf::test
