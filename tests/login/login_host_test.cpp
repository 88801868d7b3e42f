// The login host as the browser runs it: a process of its own, one framed message on its
// standard input, the program's socket in the user's private folder.
#include <QProcess>
#include <cstdint>
#include <cstring>

#include "kf/login_frame.h"
#include "kf/login_socket.h"
#include "login_socket_fixture.h"
#include "scoped_env.h"

namespace kf::test {
namespace {

constexpr const char* kSecret = "s3cret-in-message";

struct HostRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class LoginHostTest : public LoginSocketFixture {
  protected:
    void Listen() { ASSERT_TRUE(server_.Listen(LoginSocketPath())); }

    HostRun RunHost(const std::string& input) {
        QProcess host;
        host.start(KF_PROGRAM_DIR "/loginhost.exe", {"chrome-extension://abc/"});
        EXPECT_TRUE(host.waitForStarted(5000));
        host.write(input.data(), static_cast<qint64>(input.size()));
        host.closeWriteChannel();
        // The event loop serves the host while it runs.
        for (int i = 0; i < 3000 && host.state() != QProcess::NotRunning; ++i) {
            host.waitForFinished(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return {host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1,
                host.readAllStandardOutput().toStdString(),
                host.readAllStandardError().toStdString()};
    }

    static std::string Header(std::uint32_t length) {
        std::string bytes(4, '\0');
        std::memcpy(bytes.data(), &length, 4);
        return bytes;
    }

    ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path().string()};
};

TEST_F(LoginHostTest, RelaysTheProgramsAnswer) {
    Listen();
    Begin();
    const HostRun run = RunHost(LoginFrame(AskJson("password")));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, LoginFrame(LoginFillJson({TLoginStep::Password, "s3cret"})));
    EXPECT_EQ(run.err, "");
}

// No program, no pending login, or nothing asked: the host answers nothing and ends well.
TEST_F(LoginHostTest, AnswersNothingWhenThereIsNothing) {
    HostRun run = RunHost(LoginFrame(AskJson("password")));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    Listen();
    run = RunHost(LoginFrame(AskJson("password")));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    run = RunHost("");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out + run.err, "");
    Begin();
    run = RunHost(LoginFrame(AskJson("password", "https://github.com.evil.test")));
    EXPECT_EQ(run.out, "");
}

// A frame that breaks the protocol ends the host with a plain error that quotes none of it,
// and reaches neither the program nor the browser.
TEST_F(LoginHostTest, HostileFramesEndTheHostWithAClearError) {
    Listen();
    Begin();
    const std::string secretAsk =
        std::string(R"({"type":"ask","step":"password","origin":")") + kSecret + R"("})";
    struct Case {
        std::string input;
        const char* error;
    };
    const Case cases[] = {
        {Header(kMaxLoginMessage + 1) + std::string(kMaxLoginMessage + 1, 'x') + kSecret,
         "longer than 4096 bytes"},
        {Header(0xffffffffu) + kSecret, "longer than 4096 bytes"},
        {Header(500) + secretAsk, "ends before its length"},
        {Header(2).substr(0, 2), "ends before its length"},
        {LoginFrame(std::string("{\"") + kSecret), "not a JSON object"},
        {LoginFrame(std::string("[\"") + kSecret + "\"]"), "not a JSON object"},
        {LoginFrame(std::string("{\"type\":\"") + kSecret + "\"}"), "unknown type"},
        {LoginFrame(
             std::string(R"({"type":"ask","step":"password","origin":"https://github.com",")") +
             kSecret + R"(":"x"})"),
         "lacks a field"},
        {LoginFrame(std::string(R"({"type":"ask","step":")") + kSecret +
                    R"(","origin":"https://github.com"})"),
         "lacks a field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const HostRun run = RunHost(c.input);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(kSecret), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
    EXPECT_TRUE(events_.empty()) << "a broken message reached the program";
    EXPECT_EQ(RunHost(LoginFrame(AskJson("password"))).out,
              LoginFrame(LoginFillJson({TLoginStep::Password, "s3cret"})));
}

}  // namespace
}  // namespace kf::test
