#include <QProcess>
#include <filesystem>

#include "http_fixture.h"
#include "temp_dir.h"

namespace kf::test {
namespace {

struct KfgetRun {
    int exitCode;
    std::string out;
    std::string err;
};

KfgetRun RunKfget(const QStringList& args) {
    QProcess process;
    process.start(KFGET_PATH, args);
    process.waitForFinished(20000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

QString QUrlOf(const ScriptedServer& server) {
    return QString::fromStdString(UrlOf(server));
}

TEST(Kfget, WritesTheBodyToStdoutAndTheStatusToStderr) {
    ScriptedServer server({Send("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone")});
    KfgetRun run = RunKfget({QUrlOf(server)});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "gone");
    EXPECT_EQ(run.err, "404\n");
}

TEST(Kfget, WritesTheBodyToAFile) {
    TempDir dir;
    std::string body(100000, 'b');
    ScriptedServer server({Send("HTTP/1.1 200 OK\r\n\r\n" + body), CloseNow()});
    KfgetRun run = RunKfget({"--output", QString::fromStdString(dir.file("out")), QUrlOf(server)});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "200\n");
    EXPECT_TRUE(ReadFileBytes(dir.file("out")) == body);
}

TEST(Kfget, AnEmptyBodyWritesNothing) {
    TempDir dir;
    ScriptedServer server({Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")});
    KfgetRun run = RunKfget({QUrlOf(server)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "200\n");
    ScriptedServer again({Send("HTTP/1.1 204 No Content\r\n\r\n"), CloseNow()});
    run = RunKfget({"--output", QString::fromStdString(dir.file("out")), QUrlOf(again)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "204\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("out")));
    EXPECT_EQ(ReadFileBytes(dir.file("out")), "");
}

TEST(Kfget, FailuresPrintTheMessageAndExitWithOne) {
    ScriptedServer silent({Hang()});
    ScriptedServer cut({Send("HTTP/1.1 200 OK\r\n"), CloseNow()});
    std::string refused = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/";
    struct Case {
        QStringList args;
        std::string message;
    } cases[] = {
        {{QString::fromStdString(refused)}, "[10061] Connection refused\n"},
        {{"ftp://example.com/"}, "Invalid URL\n"},
        {{"--timeout", "1", QUrlOf(silent)}, "Operation timed out\n"},
        {{QUrlOf(cut)}, "Connection closed before the body was complete\n"},
    };
    for (const Case& c : cases) {
        KfgetRun run = RunKfget(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message);
    }
}

}  // namespace
}  // namespace kf::test
