#include "kf/login_gate.h"

#include <string.h>

#include "kf/web_origin.h"

namespace kf {
namespace {

void Wipe(std::string& secret) {
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

std::size_t IndexOf(TLoginStep step) {
    return step == TLoginStep::UserName ? 0 : 1;
}

}  // namespace

TLoginGate::TLoginGate(Clock clock) : clock_(std::move(clock)) {}

TLoginGate::~TLoginGate() {
    WipeAccount();
}

void TLoginGate::Begin(const std::vector<std::string>& origins, std::string user,
                       std::string password) {
    Cancel();
    for (const std::string& origin : origins)
        if (IsWebOrigin(origin)) origins_.insert(origin);
    user_ = std::move(user);
    password_ = std::move(password);
    deadline_ = clock_() + kLifetime;
    pending_ = true;
}

void TLoginGate::Cancel() {
    WipeAccount();
    pending_ = false;
    origins_.clear();
    given_[0] = given_[1] = false;
    otherOrigins_.clear();
    told_.clear();
}

bool TLoginGate::Pending() {
    if (pending_ && clock_() >= deadline_) Cancel();
    return pending_;
}

std::optional<TLoginFill> TLoginGate::Ask(const TLoginAsk& ask) {
    if (!Admits(ask.origin)) return std::nullopt;
    bool& given = given_[IndexOf(ask.step)];
    if (given) {
        // The form is back after its password was sent: the service did not take it. It
        // is sent once, never again: a wrong password sent again and again locks accounts.
        if (ask.step == TLoginStep::Password) Tell(TLoginNews::ShownAgain);
        return std::nullopt;
    }
    given = true;
    TLoginFill fill{ask.step, ask.step == TLoginStep::UserName ? user_ : password_};
    if (given_[0] && given_[1]) WipeAccount();
    Tell(TLoginNews::Filled, ask.step);
    return fill;
}

void TLoginGate::Report(const TLoginReport& report) {
    if (!Admits(report.origin)) return;
    switch (report.seen) {
        case TLoginSeen::Invalid:
            Tell(TLoginNews::Invalid, TLoginStep::UserName, report.message);
            break;
        case TLoginSeen::ShownAgain:
            Tell(TLoginNews::ShownAgain);
            break;
        case TLoginSeen::NoForm:
            Tell(TLoginNews::NoForm);
            break;
    }
}

std::optional<TLoginFill> TLoginGate::Handle(const TLoginRequest& request) {
    if (const auto* ask = std::get_if<TLoginAsk>(&request)) return Ask(*ask);
    if (const auto* report = std::get_if<TLoginReport>(&request)) Report(*report);
    return std::nullopt;
}

void TLoginGate::Approve(const std::string& origin) {
    if (Pending() && IsWebOrigin(origin)) origins_.insert(origin);
}

bool TLoginGate::Admits(const std::string& origin) {
    if (!Pending()) return false;
    Tell(TLoginNews::Asked);
    if (origins_.contains(origin)) return true;
    // Once a step went to the login's own page, other origins are other tabs.
    const bool stepGiven = given_[0] || given_[1];
    if (!stepGiven && otherOrigins_.size() < kMostOtherOrigins && IsWebOrigin(origin) &&
        otherOrigins_.insert(origin).second)
        Tell(TLoginNews::OtherOrigin, TLoginStep::UserName, origin);
    return false;
}

// Each kind of news once per login, but every step that is filled and every other origin.
void TLoginGate::Tell(TLoginNews news, TLoginStep step, std::string text) {
    const bool repeats = news == TLoginNews::Filled || news == TLoginNews::OtherOrigin;
    if (!repeats && !told_.insert(news).second) return;
    if (listener_) listener_({news, step, std::move(text)});
}

void TLoginGate::WipeAccount() {
    Wipe(user_);
    Wipe(password_);
}

}  // namespace kf
