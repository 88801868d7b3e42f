// Connect through the browser extension, with the test in the extension's place: it speaks
// to the running program's login socket as the login host does.
#include <sys/stat.h>

#include <QTest>
#include <filesystem>

#include "app_fixture.h"
#include "kf/login_message.h"
#include "kf/login_socket.h"
#include "kf/settings_store.h"
#include "while_events_run.h"

namespace kf::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDemoLoginPage = "http://127.0.0.1:8787/classic/login";
constexpr const char* kDemoOrigin = "http://127.0.0.1:8787";

class LoginConnectTest : public AppFixture {
  protected:
    // What the login host would hand back for one message: the program's answer, if any.
    static std::optional<std::string> Send(const TLoginRequest& request) {
        return WhileEventsRun(
            [json = LoginRequestJson(request)] { return AskProgram(LoginSocketPath(), json, 5s); });
    }

    static std::optional<std::string> Ask(TLoginStep step,
                                          const std::string& origin = kDemoOrigin) {
        const std::optional<std::string> answer = Send(TLoginAsk{step, origin});
        if (!answer) return std::nullopt;
        const TLoginFill fill = ParseLoginFill(*answer);
        EXPECT_EQ(fill.step, step);
        return fill.value;
    }

    // The extension said it is there, as it does when the browser starts.
    static void Hello() { Send(TLoginHello{}); }

    // Message boxes are answered with `answer` and kept.
    void AnswerBoxes(MsgResult answer) { boxes_.AnswerWith(answer); }

    // Waits until `count` boxes have come, at most `time`.
    bool BoxesCame(std::size_t count, std::chrono::milliseconds time = 5s) {
        for (auto waited = 0ms; boxes_.size() < count && waited < time; waited += 20ms)
            QTest::qWait(20);
        return boxes_.size() >= count;
    }

    std::string SignupPage() { return TempFolder() + "signup.html"; }
};

TEST_F(LoginConnectTest, ConnectHandsTheLoginPageToTheExtension) {
    MakeTable({{"eur\x80", "p\xE9w", "demo", DaysAgo(10), "", "", ""}});
    ASSERT_TRUE(Start());
    Hello();
    form_->connect();
    EXPECT_EQ(opened_, std::vector<std::string>{kDemoLoginPage});
    EXPECT_FALSE(std::filesystem::exists(SignupPage())) << "the password went into a file";
    // The account leaves in UTF-8, as the page takes it, and each step once.
    EXPECT_EQ(Ask(TLoginStep::UserName), "eur\u20AC");
    EXPECT_EQ(Ask(TLoginStep::Password), "p\u00E9w");
    EXPECT_EQ(Ask(TLoginStep::Password), std::nullopt);
    EXPECT_EQ(Ask(TLoginStep::UserName, "http://localhost:8787"), std::nullopt);
    // Everything else Connect does stays.
    EXPECT_EQ(dmod_->misdatos.GetDField("date"), DateLib::Format(Today()));
    EXPECT_EQ(State().VersionCode, "001");
}

// Until the extension has spoken, or for a script that names no login page, Connect writes
// the connection page as ever, and the browser gets nothing through the socket.
TEST_F(LoginConnectTest, ConnectionPageWhenTheExtensionCannotLogIn) {
    MakeTable({{"joe", "pw", "demo", "", "", "", ""}, {"ann", "pw2", "nopage", "", "", "", ""}});
    WriteFileBytes(program_.file("nopage.sub"),
                   "<form method=\"post\" action=\"https://nopage.example/login\">\r\n"
                   "<input name=\"u\" value=\"<username>\">\r\n</form>\r\n");
    ASSERT_TRUE(Start());
    form_->connect();
    EXPECT_EQ(opened_, std::vector<std::string>{SignupPage()});
    EXPECT_EQ(Ask(TLoginStep::UserName), std::nullopt);
    Hello();
    dmod_->misdatos.GoBottom();
    form_->connect();
    EXPECT_EQ(opened_.back(), SignupPage());
    EXPECT_EQ(Ask(TLoginStep::UserName, "https://nopage.example"), std::nullopt);
    EXPECT_TRUE(boxes_.empty());
}

// A second Connect ends the first: its account is given to nobody any more.
TEST_F(LoginConnectTest, SecondConnectEndsTheFirst) {
    MakeTable({{"joe", "pw", "demo", "", "", "", ""}, {"ann", "pw2", "github", "", "", "", ""}});
    ASSERT_TRUE(Start());
    Hello();
    dmod_->misdatos.GoTop();
    form_->connect();
    dmod_->misdatos.GoBottom();
    form_->connect();
    EXPECT_EQ(opened_.back(), "https://github.com/login");
    EXPECT_EQ(Ask(TLoginStep::UserName), std::nullopt);
    EXPECT_EQ(Ask(TLoginStep::UserName, "https://github.com"), "ann");
}

// No word from the browser within 10 s: the person hears it and may take the connection
// page, and the next Connect writes it at once until the extension speaks again.
TEST_F(LoginConnectTest, NoWordFromTheBrowserIsToldAfterTenSeconds) {
    MakeTable({{"joe", "pw", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    Hello();
    AnswerBoxes(MsgResult::Yes);
    form_->connect();
    QTest::qWait(9000);
    EXPECT_TRUE(boxes_.empty());
    ASSERT_TRUE(BoxesCame(1, 3s));
    EXPECT_NE(boxes_[0].text.find("has not asked Keyfarer for the demo account within 10 "
                                  "seconds"),
              std::string::npos)
        << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find("Ctrl+B"), std::string::npos);
    EXPECT_EQ(boxes_[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(opened_, (std::vector<std::string>{kDemoLoginPage, SignupPage()}));

    form_->connect();
    EXPECT_EQ(opened_.back(), SignupPage());
    // The extension speaks again, at a login form: the connection page had taken over, and
    // the next Connect goes through the extension.
    EXPECT_EQ(Ask(TLoginStep::UserName), std::nullopt);
    form_->connect();
    EXPECT_EQ(opened_.back(), kDemoLoginPage);
}

TEST_F(LoginConnectTest, WhatThePageDidIsToldOnce) {
    MakeTable({{"joe", "pw", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    Hello();
    form_->connect();
    ASSERT_EQ(Ask(TLoginStep::UserName), "joe");
    Send(TLoginReport{TLoginSeen::Invalid, kDemoOrigin, "Please include an '@' \u2764."});
    Send(TLoginReport{TLoginSeen::Invalid, kDemoOrigin, "again"});
    ASSERT_TRUE(BoxesCame(1));
    EXPECT_NE(boxes_[0].text.find("It said:\r\n\r\nPlease include an '@' ?."), std::string::npos)
        << boxes_[0].text;
    ASSERT_EQ(Ask(TLoginStep::Password), "pw");
    ASSERT_EQ(Ask(TLoginStep::Password), std::nullopt);
    ASSERT_TRUE(BoxesCame(2));
    EXPECT_NE(boxes_[1].text.find("showed its login form again"), std::string::npos);
    QTest::qWait(100);
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(opened_, std::vector<std::string>{kDemoLoginPage}) << "No was the answer";
}

// A login form elsewhere gets the account only once the person says the origin belongs to
// the service; the answer is kept for the script, in the user's private settings.
TEST_F(LoginConnectTest, AnotherOriginOnlyWithThePersonsYes) {
    MakeTable({{"joe", "pw", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    Hello();
    AnswerBoxes(MsgResult::No);
    form_->connect();
    EXPECT_EQ(Ask(TLoginStep::UserName, "https://sso.example"), std::nullopt);
    ASSERT_TRUE(BoxesCame(1));
    EXPECT_NE(boxes_[0].text.find("A login form at https://sso.example asks for the demo account"),
              std::string::npos)
        << boxes_[0].text;
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Question);
    EXPECT_TRUE(boxes_[0].defaultNo);
    EXPECT_EQ(Ask(TLoginStep::UserName, "https://sso.example"), std::nullopt);

    AnswerBoxes(MsgResult::Yes);
    form_->connect();
    EXPECT_EQ(Ask(TLoginStep::UserName, "https://sso.example"), std::nullopt);
    ASSERT_TRUE(BoxesCame(2));
    EXPECT_EQ(Ask(TLoginStep::UserName, "https://sso.example"), "joe");
    form_->connect();
    EXPECT_EQ(Ask(TLoginStep::Password, "https://sso.example"), "pw");
    EXPECT_EQ(ReadRegValue(RegRoot::CurrentUser, "Software\\Morvale\\Keyfarer\\Login\\Origins\\",
                           "demo.sub"),
              "https://sso.example");
    struct stat st {};
    ASSERT_EQ(::stat(SettingsStorePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace kf::test
