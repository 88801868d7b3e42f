#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "kf/login_socket.h"
#include "kf/settings_store.h"
#include "while_events_run.h"

namespace kf::test {
namespace {

using namespace std::chrono_literals;

constexpr int kDemoPort = 8787;  // the port the shipped "demo.sub" posts to

// A desktop of its own whose default handler for HTML pages and web addresses is headless
// Chromium, with the Keyfarer extension and its login host when asked for; the handler
// notes its process id so the test can end it.
class PrivateDesktop {
  public:
    explicit PrivateDesktop(bool withExtension = false) {
        namespace fs = std::filesystem;
        fs::create_directories(dir_.path() / "config");
        fs::create_directories(dir_.path() / "data/applications");
        if (withExtension) {
            // One running browser whose extension has loaded, as a person's is.
            WriteFileBytes(dir_.file("browser.sh"),
                           "#!/bin/sh\nexec /usr/bin/python3 " KF_SOURCE_DIR
                           "/tests/login/default_browser.py '" +
                               dir_.path().string() +
                               "' " KF_PROGRAM_DIR "/loginhost.exe " KF_SOURCE_DIR
                               "/extension \"$@\" >> '" +
                               dir_.file("browser.log") + "' 2>&1\n");
        } else {
            WriteFileBytes(dir_.file("browser.sh"),
                           "#!/bin/sh\n"
                           "echo $$ > '" +
                               PidFile() +
                               "'\n"
                               "profile=$(mktemp -d '" +
                               dir_.file("profile-XXXXXX") +
                               "')\n"
                               "exec timeout 60 chromium --headless --no-sandbox --disable-gpu "
                               "--disable-background-networking --disable-component-update "
                               "--disable-sync --no-first-run --user-data-dir=\"$profile\" "
                               "\"$@\" >> '" +
                               dir_.file("browser.log") + "' 2>&1\n");
        }
        fs::permissions(dir_.file("browser.sh"), fs::perms::owner_all);
        WriteFileBytes(dir_.file("data/applications/kf-test-browser.desktop"),
                       "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" +
                           dir_.file("browser.sh") +
                           " %u\nMimeType=text/html;x-scheme-handler/http;"
                           "x-scheme-handler/https;\n");
        WriteFileBytes(dir_.file("config/mimeapps.list"),
                       "[Default Applications]\ntext/html=kf-test-browser.desktop\n"
                       "x-scheme-handler/http=kf-test-browser.desktop\n"
                       "x-scheme-handler/https=kf-test-browser.desktop\n");
    }

    // Makes this desktop the one xdg-open consults.
    void Enter() {
        setenv("HOME", dir_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir_.file("data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (dir_.file("data") + ":/usr/share").c_str(), 1);
        setenv("DISPLAY", ":kf-none", 0);  // xdg-open asks the desktop only with a display
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER"})
            unsetenv(name);
    }

    std::string PidFile() const { return dir_.file("browser.pid"); }

    void EndBrowser() {
        const std::string pid = ReadFileBytes(PidFile());
        if (!pid.empty()) kill(std::stoi(pid), SIGTERM);
        std::filesystem::remove(PidFile());
    }

  private:
    TempDir dir_;
};

class BrowserTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        desktop_.Enter();
        SetShellOpenHandler(nullptr);  // the real desktop path
        record_ = runtime_.file("received.jsonl");
        service_.start("python3",
                       {KF_SOURCE_DIR "/tools/demo-service/demo_service.py", "--port",
                        QString::number(kDemoPort), "--record", QString::fromStdString(record_)});
        ASSERT_TRUE(service_.waitForStarted(5000));
        ASSERT_TRUE(ServiceListens())
            << "the demo service does not listen on port " << kDemoPort
            << "; another program may hold it: " << service_.readAllStandardError().toStdString();
    }
    void TearDown() override {
        desktop_.EndBrowser();
        service_.terminate();
        service_.waitForFinished(5000);
        AppFixture::TearDown();
    }

    // Whether our own service listens on the port: it says so once it has bound it, and
    // ends at once when another program holds the port.
    bool ServiceListens() {
        while (!service_.canReadLine() && service_.waitForReadyRead(10000)) {
        }
        return service_.readLine().startsWith("Demo service on");
    }

    // The logins the service received, waiting for the count to reach n.
    std::vector<QJsonObject> Received(std::size_t n) {
        std::vector<QJsonObject> logins;
        for (int i = 0; i < 600 && logins.size() < n; ++i) {
            QTest::qWait(50);
            logins.clear();
            std::ifstream in(record_);
            for (std::string line; std::getline(in, line);)
                logins.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
        }
        return logins;
    }

    PrivateDesktop desktop_;
    QProcess service_;
    std::string record_;
};

// The connection page is Windows-1252, but the scripts' forms post UTF-8, as the sites
// expect: "\u20AC" leaves the browser as %E2%82%AC, not as the page's byte %80.
TEST_F(BrowserTest, DemoServiceReceivesTheAccountThroughTheDefaultBrowser) {
    struct Login {
        std::string user, pass;          // as the table holds them, in Windows-1252
        std::string sentUser, sentPass;  // as the service decodes them, from UTF-8
        std::string body;                // as the browser posts them
    };
    const Login logins[] = {
        {"demo", "demo", "demo", "demo", "user=demo&pass=demo"},
        {"a\"&<b>'", "p\"&<q", "a\"&<b>'", "p\"&<q", "user=a%22%26%3Cb%3E%27&pass=p%22%26%3Cq"},
        {"eur\x80",
         "\x80"
         "5\xE9\x99",
         "eur\u20AC", "\u20AC5\u00E9\u2122", "user=eur%E2%82%AC&pass=%E2%82%AC5%C3%A9%E2%84%A2"}};
    std::vector<Account> accounts;
    for (const Login& login : logins)
        accounts.push_back({login.user, login.pass, "demo", "", "", "", ""});
    MakeTable(accounts);
    ASSERT_TRUE(Start());
    for (std::size_t i = 0; i < std::size(logins); ++i) {
        dmod_->misdatos.Go(static_cast<std::int64_t>(i + 1));
        form_->connect();
        ASSERT_TRUE(boxes_.empty());
        const auto received = Received(i + 1);
        ASSERT_EQ(received.size(), i + 1) << "the browser posted nothing";
        EXPECT_EQ(received[i]["user"].toString().toStdString(), logins[i].sentUser);
        EXPECT_EQ(received[i]["pass"].toString().toStdString(), logins[i].sentPass);
        EXPECT_EQ(received[i]["body"].toString().toStdString(), logins[i].body);
        desktop_.EndBrowser();
    }
}

// The program and a default browser with or without the extension, against the demo
// service on a port of the test's own: the program folder's demo script names it.
template <bool kExtension>
class LoginBrowserTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        desktop_.Enter();
        SetShellOpenHandler(nullptr);
        service_.start("python3",
                       {KF_SOURCE_DIR "/tools/demo-service/demo_service.py", "--port", "0"});
        ASSERT_TRUE(service_.waitForStarted(5000));
        while (!service_.canReadLine() && service_.waitForReadyRead(10000)) {
        }
        const QString first = QString::fromUtf8(service_.readLine()).trimmed();
        ASSERT_TRUE(first.startsWith("Demo service on http://127.0.0.1:")) << first.toStdString();
        const std::string address = first.mid(first.indexOf("127.0.0.1:")).chopped(1).toStdString();
        std::string script = ReadFileBytes(program_.file("demo.sub"));
        for (std::size_t at = 0; (at = script.find("127.0.0.1:8787", at)) != std::string::npos;
             at += address.size())
            script.replace(at, std::string("127.0.0.1:8787").size(), address);
        WriteFileBytes(program_.file("demo.sub"), script);
    }
    void TearDown() override {
        desktop_.EndBrowser();
        service_.terminate();
        service_.waitForFinished(5000);
        AppFixture::TearDown();
    }

    // The service's lines about POSTs so far, waiting up to `time` for one that starts so.
    std::vector<std::string> Posts(const std::string& awaited = {}, int time = 0) {
        for (int waited = 0;; waited += 50) {
            while (service_.canReadLine())
                posts_.push_back(QString::fromUtf8(service_.readLine()).trimmed().toStdString());
            const bool seen = std::any_of(posts_.begin(), posts_.end(), [&](const std::string& p) {
                return !awaited.empty() && p.starts_with(awaited);
            });
            if (seen || waited >= time) return posts_;
            QTest::qWait(50);
        }
    }

    static bool ExtensionAnswered() {
        return ReadRegValue(RegRoot::CurrentUser, "Software\\Morvale\\Keyfarer\\Login\\",
                            "Extension") == "1";
    }

    static void SayHello() {
        WhileEventsRun([] { return AskProgram(LoginSocketPath(), R"({"type":"hello"})", 5s); });
    }

    PrivateDesktop desktop_{kExtension};
    QProcess service_;
    std::vector<std::string> posts_;
};

using ExtensionLoginTest = LoginBrowserTest<true>;
using NoExtensionLoginTest = LoginBrowserTest<false>;

// Before the extension has ever spoken, Connect writes the connection page; the browser's
// extension says it is there as it starts, and from then on Connect opens the service's own
// login page, which the extension fills and submits, session cookie and token included.
TEST_F(ExtensionLoginTest, OnceTheExtensionSpokeConnectLogsInOnTheServicesOwnPage) {
    MakeTable({{"demo", "demo", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    form_->connect();
    ASSERT_EQ(Posts("POST /login ", 30000),
              std::vector<std::string>{"POST /login accepted user=\"demo\""});
    for (int i = 0; i < 400 && !ExtensionAnswered(); ++i) QTest::qWait(50);
    ASSERT_TRUE(ExtensionAnswered()) << "the extension did not say it is there";

    form_->connect();
    EXPECT_EQ(Posts("POST /classic/login", 30000),
              (std::vector<std::string>{"POST /login accepted user=\"demo\"",
                                        "POST /classic/login accepted user=\"demo\""}));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(NoExtensionLoginTest, WithoutTheExtensionThePersonHearsAfterTenSeconds) {
    MakeTable({{"demo", "demo", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    // The extension had answered this program once; now the browser has none.
    SayHello();
    form_->connect();
    for (int i = 0; i < 300 && boxes_.empty(); ++i) QTest::qWait(50);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("The browser has not asked Keyfarer for the demo account within "
                                  "10 seconds"),
              std::string::npos)
        << boxes_[0].text;
    EXPECT_EQ(Posts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kf::test
