#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "kf/login_frame.h"
#include "kf/login_socket.h"
#include "kf/unique_fd.h"
#include "login_socket_fixture.h"
#include "other_user.h"

namespace kf::test {
namespace {

using namespace std::chrono_literals;

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A client connected to the socket at path; none (-1) when nothing listens there.
UniqueFd ConnectTo(const std::string& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address = AddressOf(path);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return UniqueFd(-1);
    return fd;
}

class LoginServerTest : public LoginSocketFixture {
  protected:
    void SetUp() override { ASSERT_TRUE(server_.Listen(path_)); }

    std::optional<std::string> Ask(const std::string& json) {
        return WhileEventsRun([&] { return AskProgram(path_, json, 5s); });
    }

    // Connects as a client that may break the protocol: sends the bytes, ends its side and
    // returns everything the server wrote before it closed.
    static std::string Exchange(const std::string& path, const std::string& bytes) {
        UniqueFd fd = ConnectTo(path);
        if (fd.get() < 0) return "no connection";
        (void)::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd.get(), SHUT_WR);
        std::string received;
        char buffer[512];
        for (ssize_t n; (n = ::recv(fd.get(), buffer, sizeof buffer, 0)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
        return received;
    }

    std::string path_ = dir_.file("login");
};

TEST_F(LoginServerTest, AnswersTheAskOnceWithTheFramedValue) {
    Begin();
    EXPECT_EQ(Ask(AskJson("username")), LoginFillJson({TLoginStep::UserName, "octo"}));
    EXPECT_EQ(Ask(AskJson("username")), std::nullopt);
    EXPECT_EQ(Ask(AskJson("password", "https://evil.test")), std::nullopt);
    EXPECT_EQ(Ask(AskJson("password")), LoginFillJson({TLoginStep::Password, "s3cret"}));
}

TEST_F(LoginServerTest, NothingWithoutAPendingLogin) {
    EXPECT_EQ(Ask(AskJson("password")), std::nullopt);
    EXPECT_TRUE(events_.empty());
}

// The program learns that the extension is there from any request of the protocol's form,
// answered or not; a broken one tells nothing.
TEST_F(LoginServerTest, EveryRequestSaysTheExtensionIsThere) {
    int heard = 0;
    server_.SetHeard([&heard] { ++heard; });
    EXPECT_EQ(Ask(LoginRequestJson(TLoginHello{})), std::nullopt);
    EXPECT_EQ(Ask(AskJson("password")), std::nullopt);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(Ask(R"({"type":"hello","x":"1"})"), std::nullopt);
    EXPECT_EQ(WhileEventsRun([&] { return Exchange(path_, "junk"); }), "");
    EXPECT_EQ(heard, 2);
}

TEST_F(LoginServerTest, SocketIsTheUsersOnly) {
    struct stat st {};
    ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Whatever a local program sends, it gets no answer, the program goes on, and the pending
// login keeps both its steps.
TEST_F(LoginServerTest, HostilePeersGetNothing) {
    Begin();
    auto header = [](std::uint32_t length) {
        std::string bytes(4, '\0');
        std::memcpy(bytes.data(), &length, 4);
        return bytes;
    };
    const std::string ask = AskJson("password");
    const std::string hostile[] = {
        "",
        "\x01",
        header(0),
        header(5000) + std::string(5000, '{'),
        header(0xffffffffu) + ask,
        header(static_cast<std::uint32_t>(ask.size()) + 10) + ask,
        LoginFrame("not json"),
        LoginFrame(R"({"type":"list"})"),
        LoginFrame(R"({"type":"ask","step":"password","origin":"https://github.com","x":"1"})"),
        LoginFrame(R"({"type":"ask","step":"password","origin":"*"})"),
        std::string(100000, 'A'),
    };
    for (const std::string& bytes : hostile)
        EXPECT_EQ(WhileEventsRun([&] { return Exchange(path_, bytes); }), "")
            << bytes.substr(0, 40);
    EXPECT_EQ(Ask(ask), LoginFillJson({TLoginStep::Password, "s3cret"}));
}

// Peers that connect and say nothing do not hold up the next one.
TEST_F(LoginServerTest, SilentPeerHoldsNothingUp) {
    Begin();
    std::vector<UniqueFd> silent;
    for (int i = 0; i < 5; ++i) {
        silent.push_back(ConnectTo(path_));
        ASSERT_GE(silent.back().get(), 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Ask(AskJson("username")), LoginFillJson({TLoginStep::UserName, "octo"}));
}

TEST_F(LoginServerTest, AnotherUsersProcessGetsNothing) {
    if (!CanGiveToOtherUser()) GTEST_SKIP() << kNoOtherUser;
    Begin();
    // Only the peer check stands in the way here: folder and socket are open to all.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path_.c_str(), 0666), 0);
    const std::string ask = LoginFrame(AskJson("password"));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const passwd* nobody = ::getpwnam("nobody");
        if (::setgid(nobody ? nobody->pw_gid : 65534) != 0 ||
            ::setuid(nobody ? nobody->pw_uid : 65534) != 0)
            ::_exit(2);
        const std::string received = Exchange(path_, ask);
        (void)!::write(pipeFds[1], received.data(), received.size());
        ::_exit(received == "no connection" ? 3 : 0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    WhileEventsRun([&] { return ::waitpid(child, &status, 0); });
    std::string received(64, '\0');
    received.resize(static_cast<std::size_t>(
        std::max<ssize_t>(0, ::read(pipeFds[0], received.data(), received.size()))));
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's process could not ask";
    EXPECT_EQ(received, "");
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(Ask(AskJson("password")), LoginFillJson({TLoginStep::Password, "s3cret"}));
}

TEST_F(LoginServerTest, OneProgramListensAndItsSocketGoesWithIt) {
    TLoginGate other;
    {
        TLoginServer second(other);
        EXPECT_FALSE(second.Listen(path_));
    }
    EXPECT_TRUE(std::filesystem::exists(path_)) << "the second took the first's socket away";
    Begin();
    EXPECT_TRUE(Ask(AskJson("username")).has_value());
}

TEST(LoginServer, ReplacesALeftSocketAndNothingElse) {
    TempDir dir;
    TLoginGate gate;
    const std::string path = dir.file("login");
    {
        TLoginServer ended(gate);
        ASSERT_TRUE(ended.Listen(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "a program that ends removes its socket";
    // A socket that nobody listens on any more, as a killed program leaves it.
    sockaddr_un address = AddressOf(path);
    {
        UniqueFd left(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(::bind(left.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    EXPECT_TRUE(TLoginServer(gate).Listen(path));

    for (const char* kind : {"file", "link", "folder"}) {
        SCOPED_TRACE(kind);
        std::filesystem::remove_all(path);
        if (std::string(kind) == "file") WriteFileBytes(path, "data");
        if (std::string(kind) == "link") std::filesystem::create_symlink(dir.file("x"), path);
        if (std::string(kind) == "folder") std::filesystem::create_directory(path);
        EXPECT_FALSE(TLoginServer(gate).Listen(path));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    }
    EXPECT_FALSE(TLoginServer(gate).Listen(dir.file(std::string(120, 'n'))));
}

}  // namespace
}  // namespace kf::test
