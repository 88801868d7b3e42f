#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kf/login_message.h"

namespace kf {

// What a pending login brought, for the program to tell the person.
enum class TLoginNews {
    Asked,        // the browser asked for the first time since Connect: the extension works
    Filled,       // a step's value went to the browser (step)
    OtherOrigin,  // a login form on another origin asked (text: its origin); nothing was given
    Invalid,      // the page refused a value (text: its validation message)
    ShownAgain,   // the form came back after the password was sent: a wrong stored password
    NoForm,       // no password field followed the user name
};

struct TLoginEvent {
    TLoginNews news;
    TLoginStep step = TLoginStep::UserName;
    std::string text;
};

// Decides what the browser gets. Nothing, unless Connect handed a login page over less than
// kLifetime ago, and then only to that page's exact origins, each step (user name, password)
// once; a second Connect replaces the first. It never names an account or an origin to the
// asker. The account is wiped from memory when both steps are given, at the end of the
// time, on Cancel and on destruction.
class TLoginGate {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Called inside Ask and Report: a listener that opens a window posts it for later.
    using Listener = std::function<void(const TLoginEvent&)>;
    static constexpr std::chrono::seconds kLifetime{60};
    // Other origins told of per login: a login page that moves on to its service's other site
    // is among the first, and a page cycling through origins cannot pile up questions.
    static constexpr std::size_t kMostOtherOrigins = 3;

    explicit TLoginGate(Clock clock = std::chrono::steady_clock::now);
    ~TLoginGate();
    TLoginGate(const TLoginGate&) = delete;
    TLoginGate& operator=(const TLoginGate&) = delete;

    void SetListener(Listener listener) { listener_ = std::move(listener); }

    // The login page went to the browser now. origins are web origins as WebOrigin writes
    // them; anything else among them is never matched.
    void Begin(const std::vector<std::string>& origins, std::string user, std::string password);
    // The person said that the origin belongs to the pending login's service.
    void Approve(const std::string& origin);
    void Cancel();
    bool Pending();

    std::optional<TLoginFill> Ask(const TLoginAsk& ask);
    void Report(const TLoginReport& report);
    // Any request as the socket reads it; a hello gets nothing and changes nothing.
    std::optional<TLoginFill> Handle(const TLoginRequest& request);

  private:
    // Whether a request from this origin belongs to the pending login; tells of the first
    // request, and of other origins until a step has been given.
    bool Admits(const std::string& origin);
    void Tell(TLoginNews news, TLoginStep step = TLoginStep::UserName, std::string text = {});
    void WipeAccount();

    Clock clock_;
    Listener listener_;
    bool pending_ = false;
    std::chrono::steady_clock::time_point deadline_{};
    std::set<std::string> origins_;
    std::string user_;
    std::string password_;
    bool given_[2] = {false, false};
    std::set<std::string> otherOrigins_;
    std::set<TLoginNews> told_;
};

}  // namespace kf
