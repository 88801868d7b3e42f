#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "loopback.h"
#include "temp_dir.h"
#include "vnc_client.h"
#include "wait_for.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kDemoAddress = "127.0.0.1:8787";  // where the shipped "demo.sub" posts

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The value of "Key=" in a desktop entry, with the entry's string escapes undone.
std::string EntryValue(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(key + "=")) continue;
        std::string value;
        for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char c = line[++i];
                value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                value += line[i];
            }
        }
        return value;
    }
    return {};
}

// The arguments of an Exec command line: quoting and "%%" undone as a launcher does.
std::vector<std::string> ExecArguments(const std::string& exec) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            current += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            current += exec[++i];
        } else if (c == ' ' && !quoted) {
            if (any || !current.empty()) arguments.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.empty()) arguments.push_back(current);
    return arguments;
}

// A program of the installation as a separate process on a screen of its own.
class ScreenProgram {
  public:
    void Start(const std::string& program, const QStringList& arguments,
               const std::string& workingFolder) {
        const int port = FreePort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", QString("vnc:size=640x480:port=%1").arg(port));
        // Qt's vnc platform itself leaks at exit; the programs' own code is checked in process.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(QString::fromStdString(workingFolder));
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QString::fromStdString(program), arguments);
        ASSERT_TRUE(process_.waitForStarted(10000)) << program;
        ASSERT_TRUE(vnc_.Connect(port, 20s)) << "no screen for " << program;
    }

    // Waits until the program has drawn a window and it stays unchanged for a moment.
    bool WaitForWindow() {
        std::vector<std::uint32_t> last;
        int steady = 0;
        return WaitFor(
            [&] {
                std::vector<std::uint32_t> screen = vnc_.Screen();
                const bool drawn = std::any_of(screen.begin(), screen.end(),
                                               [](std::uint32_t pixel) { return pixel != 0; });
                steady = drawn && screen == last ? steady + 1 : 0;
                last = std::move(screen);
                return steady >= 3;
            },
            30s);
    }

    // Types the keys again and again until the program ends: a key that comes before the
    // next box is up is simply lost.
    bool TypeUntilEnded(const std::vector<std::uint32_t>& keys) {
        for (int i = 0; i < 100; ++i) {
            vnc_.Press(keys);
            if (process_.waitForFinished(300)) return true;
        }
        return false;
    }

    VncClient& Screen() { return vnc_; }
    QProcess& Process() { return process_; }

  private:
    QProcess process_;
    VncClient vnc_;
};

class InstallE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDesktop();
        ASSERT_NO_FATAL_FAILURE(MakeDistribution());
        // The update check must not reach out of this machine: a closed local port.
        setenv("KEYFARER_UPDATE_BASE", ("http://127.0.0.1:" + std::to_string(FreePort())).c_str(),
               1);
        service_.start("python3",
                       {KF_SOURCE_DIR "/tools/demo-service/demo_service.py", "--port",
                        QString::number(demoPort_), "--record", QString::fromStdString(Record())});
        ASSERT_TRUE(service_.waitForStarted(5000));
        ASSERT_TRUE(WaitFor([this] { return PortOpen(demoPort_); }, 10s));
    }

    void TearDown() override {
        EndBrowser();
        service_.terminate();
        service_.waitForFinished(5000);
    }

    // A private home whose default handler for web pages is headless Chromium.
    void MakeDesktop() {
        fs::create_directories(Home() + "config");
        fs::create_directories(Applications());
        fs::create_directories(Home() + "runtime");
        fs::permissions(Home() + "runtime", fs::perms::owner_all);
        WriteFileBytes(Home() + "browser.sh",
                       "#!/bin/sh\necho $$ > '" + Home() + "browser.pid'\nprofile=$(mktemp -d '" +
                           Home() +
                           "profile-XXXXXX')\nexec timeout 60 chromium --headless --no-sandbox "
                           "--disable-gpu --disable-background-networking "
                           "--disable-component-update --disable-sync --no-first-run "
                           "--user-data-dir=\"$profile\" \"$@\" >> '" +
                           Home() + "browser.log' 2>&1\n");
        fs::permissions(Home() + "browser.sh", fs::perms::owner_all);
        WriteFileBytes(Applications() + "kf-test-browser.desktop",
                       "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + Home() +
                           "browser.sh %u\nMimeType=text/html;\n");
        WriteFileBytes(Home() + "config/mimeapps.list",
                       "[Default Applications]\ntext/html=kf-test-browser.desktop\n");
        setenv("HOME", root_.file("home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Home() + "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Home() + "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (Home() + "data:/usr/share").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (Home() + "runtime").c_str(), 1);
        setenv("DISPLAY", ":kf-none", 0);  // xdg-open asks the desktop only with a display
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER"})
            unsetenv(name);
    }

    // What `make dist` lays out, from this build; the demo script posts to a port of this
    // test's own, so that other tests can run the demo service beside it.
    void MakeDistribution() {
        fs::create_directories(Dist());
        for (const char* name : {"setup.exe", "uninst.exe"})
            fs::copy_file(std::string(KF_BINARY_DIR) + "/bin/" + name, Dist() + name);
        for (const auto& entry : fs::directory_iterator(KF_PROGRAM_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name == "keyfarer.exe" || name == "data.idx" || name == "help.hlp" ||
                name == "keyfarer.png" || name == "loginhost.exe" || name == "keyfarer.crx" ||
                name == "keyfarer.xpi" || entry.path().extension() == ".sub")
                fs::copy_file(entry.path(), Dist() + name);
        }
        std::string script = ReadFileBytes(Dist() + "demo.sub");
        ASSERT_NE(script.find(kDemoAddress), std::string::npos) << script;
        const std::string address = "127.0.0.1:" + std::to_string(demoPort_);
        for (std::size_t at = 0; (at = script.find(kDemoAddress, at)) != std::string::npos;
             at += address.size())
            script.replace(at, std::string(kDemoAddress).size(), address);
        WriteFileBytes(Dist() + "demo.sub", script);
    }

    void EndBrowser() {
        const std::string pid = ReadFileBytes(Home() + "browser.pid");
        if (!pid.empty()) kill(std::stoi(pid), SIGTERM);
        fs::remove(Home() + "browser.pid");
    }

    std::string Home() const { return root_.file("home") + "/"; }
    std::string Applications() const { return Home() + "data/applications/"; }
    std::string Dist() const { return root_.file("dist") + "/"; }
    std::string Installed() const { return Home() + "data/Keyfarer/"; }
    std::string Group() const { return Applications() + "Keyfarer/"; }
    std::string Record() const { return root_.file("received.jsonl"); }

    // Starts the desktop entry's command in the entry's working folder.
    void StartEntry(ScreenProgram& program, const std::string& entry) {
        std::vector<std::string> command = ExecArguments(EntryValue(entry, "Exec"));
        ASSERT_FALSE(command.empty()) << entry;
        QStringList arguments;
        for (std::size_t i = 1; i < command.size(); ++i)
            arguments << QString::fromStdString(command[i]);
        program.Start(command[0], arguments, EntryValue(entry, "Path"));
    }

    TempDir root_;
    const int demoPort_ = FreePort();
    QProcess service_;
};

TEST_F(InstallE2eTest, InstallUseAndUninstallLeaveNothingBehind) {
    // setup.exe: Install into the default folder, then No to starting the program.
    ScreenProgram setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start(Dist() + "setup.exe", {}, Dist()));
    ASSERT_TRUE(setup.WaitForWindow()) << "the setup dialog did not show";
    setup.Screen().Press({kKeyReturn});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Group() + "Uninstaller.desktop"); }, 30s))
        << "nothing was installed";
    ASSERT_TRUE(setup.TypeUntilEnded({'n'}));
    EXPECT_EQ(Names(Group()),
              (std::vector<std::string>{"Keyfarer 1.0.desktop", "Uninstaller.desktop"}));
    // The record for the uninstaller: its three lines, then every file setup copied.
    const std::string record = ReadFileBytes(Installed() + "uninst");
    const std::string lines = Group().substr(0, Group().size() - 1) + "\r\n" + Installed() +
                              "\r\n" + Installed() + "\r\n";
    ASSERT_EQ(record.substr(0, lines.size()), lines);
    std::vector<std::string> named;
    for (std::size_t at = lines.size(), end; (end = record.find("\r\n", at)) != std::string::npos;
         at = end + 2)
        named.push_back(record.substr(at, end - at));
    named.push_back("uninst");
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, Names(Installed()));
    // The uninstaller that setup started at its end tidies the distribution folder.
    EXPECT_TRUE(WaitFor([&] { return Names(Dist()).empty(); }, 20s));

    // The installed program, started as its menu entry starts it, connects the demo account.
    QProcess account;
    account.start(KF_BINARY_DIR "/bin/kfdemoaccount", {QString::fromStdString(Installed())});
    ASSERT_TRUE(account.waitForFinished(30000) && account.exitCode() == 0);
    ScreenProgram keyfarer;
    ASSERT_NO_FATAL_FAILURE(StartEntry(keyfarer, Group() + "Keyfarer 1.0.desktop"));
    ASSERT_TRUE(keyfarer.WaitForWindow()) << "the main window did not show";
    // Connect (Alt+C), pressed again should the first press come too early.
    bool posted = false;
    for (int attempt = 0; attempt < 3 && !posted; ++attempt) {
        keyfarer.Screen().Press({kKeyAlt, 'c'});
        posted = WaitFor([&] { return !ReadFileBytes(Record()).empty(); }, 20s);
    }
    ASSERT_TRUE(posted) << "the browser posted nothing";
    const std::string received = ReadFileBytes(Record());
    EXPECT_NE(received.find("\"user\": \"demo\""), std::string::npos) << received;
    EXPECT_NE(received.find("\"pass\": \"demo\""), std::string::npos) << received;
    EndBrowser();
    // Escape does not end the program, and this screen has no window manager for Alt+F4 or a
    // close button: the end of the session closes it.
    keyfarer.Process().terminate();
    ASSERT_TRUE(keyfarer.Process().waitForFinished(20000)) << "the program did not close";
    EXPECT_TRUE(fs::exists(Installed() + "data.dbf"));
    EXPECT_TRUE(fs::exists(Home() + "config/keyfarer/registry.ini"));

    // The Uninstaller entry: Yes to removing Keyfarer and Yes to removing the accounts.
    ScreenProgram uninst;
    ASSERT_NO_FATAL_FAILURE(StartEntry(uninst, Group() + "Uninstaller.desktop"));
    ASSERT_TRUE(uninst.TypeUntilEnded({'y'}));
    EXPECT_EQ(uninst.Process().exitCode(), 0);
    EXPECT_FALSE(fs::exists(Installed()));
    EXPECT_FALSE(fs::exists(Group()));
    EXPECT_EQ(Names(Applications()), (std::vector<std::string>{"kf-test-browser.desktop"}));
    EXPECT_EQ(Names(Home() + "data"), (std::vector<std::string>{"applications"}));
    // The settings went with the accounts.
    EXPECT_FALSE(fs::exists(Home() + "config/keyfarer"));
}

}  // namespace
}  // namespace kf::test
