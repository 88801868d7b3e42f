#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "kf/login_gate.h"
#include "kf/login_server.h"
#include "kf/script_site.h"

namespace kf {

// The login through the browser extension for the program's run: the gate and the login
// socket, what Connect hands over, and what the person is told of it. The extension fills
// the service's own login page; the connection page stays the other way in.
class TBrowserLogin : public QObject {
  public:
    // After this long without a word from the browser, the person hears that the extension
    // did not ask.
    static constexpr std::chrono::seconds kAskTime{10};

    explicit TBrowserLogin(QObject* parent = nullptr);

    // Listens on the login socket in the user's private folder; false when another program
    // of the user's listens there, or the folder cannot hold it.
    bool Listen();

    // Whether Connect hands the script's login page to the browser: the script names one,
    // this program listens, and the extension has answered before.
    bool Ready(const TScriptSite& site) const;

    // Connect for an account (user name and password in UTF-8): the gate holds it for the
    // login page's origin and those the person approved for the script, for the gate's time,
    // and the page goes to the browser. connectionPage writes and opens the connection page
    // when the person chooses it after a failure.
    void Hand(const std::string& script, const TScriptSite& site, std::string user,
              std::string password, std::function<void()> connectionPage);

    // The origins the person said belong to the script's service.
    static std::vector<std::string> ApprovedOrigins(const std::string& script);

  private:
    void Heard();
    void SetExtensionAnswered(bool answered);
    // News from the gate comes while a socket is read; the person hears it after that.
    void Post(const TLoginEvent& event);
    void Tell(const TLoginEvent& event);
    void NotAsked();
    // Says what went wrong and offers the other ways in; Yes opens the connection page.
    void OfferOtherWays(const std::string& what);
    void AskAboutOrigin(const std::string& origin);

    TLoginGate gate_;
    TLoginServer server_{gate_};
    bool listening_ = false;
    // The extension has spoken to a program of the user's, in this run or an earlier one.
    bool extensionAnswered_;
    QTimer askTimer_;
    QTimer endTimer_;
    // Of the login in hand; a new Connect replaces them.
    int serial_ = 0;
    std::string script_;
    std::string service_;
    std::string loginOrigin_;
    std::function<void()> connectionPage_;
};

}  // namespace kf
