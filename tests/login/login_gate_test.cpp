#include "kf/login_gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kf/web_origin.h"

namespace kf {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

constexpr const char* kGithub = "https://github.com";

class LoginGateTest : public ::testing::Test {
  protected:
    LoginGateTest() {
        gate_.SetListener([this](const TLoginEvent& event) { events_.push_back(event); });
    }

    void Begin(const std::string& loginPage = "https://github.com/login") {
        gate_.Begin({WebOrigin(loginPage)}, "octo", "s3cret");
    }

    std::optional<std::string> Ask(TLoginStep step, const std::string& origin = kGithub) {
        const std::optional<TLoginFill> fill = gate_.Ask({step, origin});
        if (fill) {
            EXPECT_EQ(fill->step, step);
        }
        return fill ? std::optional(fill->value) : std::nullopt;
    }

    std::vector<TLoginNews> News() const {
        std::vector<TLoginNews> news;
        for (const auto& event : events_) news.push_back(event.news);
        return news;
    }

    TimePoint now_{};
    TLoginGate gate_{[this] { return now_; }};
    std::vector<TLoginEvent> events_;
};

// Only the login page's own origin, exactly as the browser writes the tab's: a look-alike,
// another port or scheme, or a text no browser reports as an origin gets nothing.
TEST_F(LoginGateTest, OnlyTheExactOriginGetsTheAccount) {
    struct Case {
        const char* loginPage;
        const char* asker;
        bool answered;
    };
    const Case cases[] = {
        {"https://github.com/login", "https://github.com", true},
        {"https://github.com/login", "https://github.com:8443", false},
        {"https://github.com/login", "http://github.com", false},
        {"https://github.com/login", "https://github.com.evil.test", false},
        {"https://github.com/login", "https://github.com@evil.test", false},
        {"https://github.com/login", "https://evil.test", false},
        {"https://github.com/login", "https://github.com.", false},
        {"https://github.com/login", "https://GITHUB.COM", false},
        {"https://github.com/login", "https://github.com/", false},
        {"https://github.com/login", "https://github.com:443", false},
        {"https://github.com/login", "https://www.github.com", false},
        {"https://github.com/login", "https://gist.github.com", false},
        {"https://github.com/login", "https://xn--gthub-n4e.com", false},  // Cyrillic "i"
        {"https://github.com/login", "github.com", false},
        {"https://github.com/login", "", false},
        {"https://github.com/login", "null", false},
        {"https://github.com/login", "*", false},
        {"https://GitHub.COM:443/Login", "https://github.com", true},
        {"https://github.com./login", "https://github.com.", true},
        {"https://github.com./login", "https://github.com", false},
        {"http://127.0.0.1:8787/login", "http://127.0.0.1:8787", true},
        {"http://127.0.0.1:8787/login", "http://localhost:8787", false},
        {"http://127.0.0.1:8787/login", "http://127.0.0.1", false},
        {"https://bücher.example/login", "https://xn--bcher-kva.example", true},
        {"https://bücher.example/login", "https://bücher.example", false},
        {"https://github.com@evil.test/login", "https://evil.test", true},  // as a browser goes
        {"javascript:alert(1)", "null", false},
        {"file:///etc/passwd", "file://", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.loginPage) + " asked by " + c.asker);
        Begin(c.loginPage);
        EXPECT_EQ(Ask(TLoginStep::UserName, c.asker).has_value(), c.answered);
        EXPECT_EQ(Ask(TLoginStep::Password, c.asker).has_value(), c.answered);
    }
}

TEST_F(LoginGateTest, EachStepOnceWithItsOwnValue) {
    Begin();
    EXPECT_EQ(Ask(TLoginStep::UserName), "octo");
    EXPECT_EQ(Ask(TLoginStep::UserName), std::nullopt);
    EXPECT_EQ(Ask(TLoginStep::Password), "s3cret");
    EXPECT_EQ(Ask(TLoginStep::Password), std::nullopt);
    EXPECT_EQ(Ask(TLoginStep::UserName), std::nullopt);
    EXPECT_EQ(News(), (std::vector{TLoginNews::Asked, TLoginNews::Filled, TLoginNews::Filled,
                                   TLoginNews::ShownAgain}));
    EXPECT_EQ(events_[1].step, TLoginStep::UserName);
    EXPECT_EQ(events_[2].step, TLoginStep::Password);
}

// Two pages: the second asks for its user-name field again before the password; that is no
// failed login.
TEST_F(LoginGateTest, UserNameAskedAgainBeforeThePasswordIsNoFailure) {
    Begin();
    EXPECT_EQ(Ask(TLoginStep::UserName), "octo");
    EXPECT_EQ(Ask(TLoginStep::UserName), std::nullopt);
    EXPECT_EQ(Ask(TLoginStep::Password), "s3cret");
    EXPECT_EQ(News(), (std::vector{TLoginNews::Asked, TLoginNews::Filled, TLoginNews::Filled}));
}

TEST_F(LoginGateTest, NothingWithoutConnect) {
    EXPECT_FALSE(gate_.Pending());
    EXPECT_EQ(Ask(TLoginStep::UserName), std::nullopt);
    EXPECT_EQ(Ask(TLoginStep::Password), std::nullopt);
    gate_.Report({TLoginSeen::Invalid, kGithub, "Please include an '@'"});
    EXPECT_TRUE(events_.empty());
}

TEST_F(LoginGateTest, SixtySecondsFromTheHandOver) {
    Begin();
    now_ += TLoginGate::kLifetime - 1ms;
    EXPECT_TRUE(gate_.Pending());
    EXPECT_EQ(Ask(TLoginStep::UserName), "octo");
    now_ += 1ms;
    EXPECT_FALSE(gate_.Pending());
    EXPECT_EQ(Ask(TLoginStep::Password), std::nullopt);
}

TEST_F(LoginGateTest, CancelEndsTheLogin) {
    Begin();
    gate_.Cancel();
    EXPECT_FALSE(gate_.Pending());
    EXPECT_EQ(Ask(TLoginStep::UserName), std::nullopt);
    EXPECT_TRUE(events_.empty());
}

// A second Connect cancels the first: the first account and origin are gone, and the new
// login starts with both steps and its own time.
TEST_F(LoginGateTest, SecondConnectReplacesTheFirst) {
    Begin();
    EXPECT_EQ(Ask(TLoginStep::UserName), "octo");
    EXPECT_EQ(Ask(TLoginStep::Password), "s3cret");
    now_ += 50s;
    gate_.Begin({"https://login.yahoo.com"}, "other", "pw2");
    EXPECT_EQ(Ask(TLoginStep::UserName), std::nullopt);
    EXPECT_EQ(Ask(TLoginStep::UserName, "https://login.yahoo.com"), "other");
    now_ += 59s;
    EXPECT_EQ(Ask(TLoginStep::Password, "https://login.yahoo.com"), "pw2");
}

TEST_F(LoginGateTest, OtherOriginIsToldOnceAndGetsNothing) {
    Begin();
    EXPECT_EQ(Ask(TLoginStep::UserName, "https://login.github.example"), std::nullopt);
    EXPECT_EQ(Ask(TLoginStep::Password, "https://login.github.example"), std::nullopt);
    EXPECT_EQ(Ask(TLoginStep::UserName, "not an origin"), std::nullopt);
    EXPECT_EQ(News(), (std::vector{TLoginNews::Asked, TLoginNews::OtherOrigin}));
    EXPECT_EQ(events_[1].text, "https://login.github.example");
    // The right origin is still served.
    EXPECT_EQ(Ask(TLoginStep::UserName), "octo");
}

// A page cycling through origins raises a few questions, not one per origin; once a step went
// to the login's own page, other origins are other tabs and raise none.
TEST_F(LoginGateTest, OtherOriginsAreToldFewTimesAndOnlyBeforeAStep) {
    Begin();
    for (int i = 0; i < 10; ++i)
        Ask(TLoginStep::UserName, "https://a" + std::to_string(i) + ".evil.example");
    std::vector<std::string> told;
    for (const TLoginEvent& event : events_)
        if (event.news == TLoginNews::OtherOrigin) told.push_back(event.text);
    EXPECT_EQ(told, (std::vector<std::string>{"https://a0.evil.example", "https://a1.evil.example",
                                              "https://a2.evil.example"}));

    Begin();
    events_.clear();
    EXPECT_EQ(Ask(TLoginStep::UserName), "octo");
    EXPECT_EQ(Ask(TLoginStep::Password, "https://login.github.example"), std::nullopt);
    EXPECT_EQ(News(), (std::vector{TLoginNews::Asked, TLoginNews::Filled}));
}

// An origin the person approved for the service is served from then on, in this login.
TEST_F(LoginGateTest, ApprovedOriginGetsTheSteps) {
    gate_.Approve("https://login.github.example");
    Begin();
    EXPECT_EQ(Ask(TLoginStep::UserName, "https://login.github.example"), std::nullopt);
    gate_.Approve("https://login.github.example");
    gate_.Approve("not an origin");
    EXPECT_EQ(Ask(TLoginStep::UserName, "https://login.github.example"), "octo");
    EXPECT_EQ(Ask(TLoginStep::Password, "not an origin"), std::nullopt);
    gate_.Begin({kGithub}, "octo", "s3cret");
    EXPECT_EQ(Ask(TLoginStep::UserName, "https://login.github.example"), std::nullopt);
}

TEST_F(LoginGateTest, SeveralOriginsOfOneService) {
    gate_.Begin({"https://login.live.com", "https://account.live.com", "", "*"}, "a", "b");
    EXPECT_EQ(Ask(TLoginStep::UserName, "https://login.live.com"), "a");
    EXPECT_EQ(Ask(TLoginStep::Password, "https://account.live.com"), "b");
    EXPECT_EQ(Ask(TLoginStep::UserName, ""), std::nullopt);
    EXPECT_EQ(Ask(TLoginStep::UserName, "*"), std::nullopt);
}

// What the page did is told once per login, and only from the login's origin.
TEST_F(LoginGateTest, ReportsFromThePage) {
    Begin();
    gate_.Report({TLoginSeen::Invalid, "https://evil.test", "from elsewhere"});
    gate_.Report({TLoginSeen::Invalid, kGithub, "Please include an '@' in the email address."});
    gate_.Report({TLoginSeen::Invalid, kGithub, "again"});
    gate_.Report({TLoginSeen::NoForm, kGithub, ""});
    gate_.Report({TLoginSeen::ShownAgain, kGithub, ""});
    EXPECT_EQ(News(), (std::vector{TLoginNews::Asked, TLoginNews::OtherOrigin, TLoginNews::Invalid,
                                   TLoginNews::NoForm, TLoginNews::ShownAgain}));
    EXPECT_EQ(events_[2].text, "Please include an '@' in the email address.");
}

TEST_F(LoginGateTest, HandleAnswersAsksAndNothingElse) {
    Begin();
    EXPECT_FALSE(gate_.Handle(TLoginHello{}));
    EXPECT_EQ(gate_.Handle(TLoginAsk{TLoginStep::Password, kGithub})->value, "s3cret");
    EXPECT_FALSE(gate_.Handle(TLoginReport{TLoginSeen::NoForm, kGithub, ""}));
    EXPECT_EQ(News(), (std::vector{TLoginNews::Asked, TLoginNews::Filled, TLoginNews::NoForm}));
}

}  // namespace
}  // namespace kf
