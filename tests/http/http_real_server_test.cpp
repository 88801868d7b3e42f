#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QThread>
#include <chrono>
#include <random>

#include "http_fixture.h"
#include "temp_dir.h"

extern char** environ;

namespace kf::test {
namespace {

// Python's own web server on a loopback port, serving one folder.
class PythonServer {
  public:
    PythonServer(const std::string& folder, std::uint16_t port) {
        std::string portText = std::to_string(port);
        std::vector<std::string> args = {"python3",   "-m",          "http.server", "--bind",
                                         "127.0.0.1", "--directory", folder,        portText};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
    }
    ~PythonServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }

  private:
    pid_t pid_ = 0;
};

TEST_F(HttpTest, FetchesAFileFromPythonsServerByteForByte) {
    TempDir dir;
    std::mt19937 rng(7);
    std::string content(3 * 1024 * 1024 + 123, '\0');
    for (char& c : content) c = static_cast<char>(rng() & 0xFF);
    WriteFileBytes(dir.path() / "payload.bin", content);

    std::uint16_t port = UnusedPort();
    PythonServer server(dir.path().string(), port);
    ASSERT_TRUE(server.started());
    http.SetURL("http://127.0.0.1:" + std::to_string(port) + "/payload.bin");
    http.SetTimeOut(5);
    // The server needs a moment to listen; refusals before that are expected.
    int status = -1;
    for (int attempt = 0; attempt < 100 && status < 0; ++attempt) {
        try {
            status = http.Get();
        } catch (const ESocketError&) {
            QThread::msleep(100);
        }
    }
    ASSERT_EQ(status, 200);
    EXPECT_EQ(http.GetHeaderValue("Content-Length"), std::to_string(content.size()));
    EXPECT_TRUE(http.Body().Text() == content);

    http.SetURL("http://127.0.0.1:" + std::to_string(port) + "/missing.bin");
    EXPECT_EQ(http.Get(), 404);
    EXPECT_GT(http.Body().Size(), 0);
}

}  // namespace
}  // namespace kf::test
