/*
 * Hands a stored account to the browser's login page through a login gate, and turns the gate's
 * reports into messages. Hand starts each login: it bumps the serial, records the script, service
 * and login origin, approves the stored origins plus the script's own, opens the login page and
 * starts two timers. Gate events reach Post, which defers them to the event loop and drops any
 * whose serial is no longer current. Whether the extension has answered is kept in the settings:
 * Heard sets it, NotAsked clears it, and Ready needs it.
 */
#include "kf/browser_login.h"

#include <algorithm>
#include <sstream>

#include "kf/account_table.h"
#include "kf/login_socket.h"
#include "kf/message_box.h"
#include "kf/settings_store.h"
#include "kf/shell.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

constexpr const char* kLoginKey = "Software\\Morvale\\Keyfarer\\Login\\";
constexpr const char* kExtensionValue = "Extension";
// One value per script: the origins approved for it, separated by blanks.
constexpr const char* kOriginsKey = "Software\\Morvale\\Keyfarer\\Login\\Origins\\";

// The most of what a page said that a message shows.
constexpr std::size_t kMostPageText = 300;

constexpr const char* kOtherWays =
    "You can copy the user name (Ctrl+B) and the password (Ctrl+C) into the page yourself, "
    "or log in through the connection page.\r\n\r\nOpen the connection page now?";

bool ExtensionAnswered() {
    // Any stored value other than "1", or none at all, counts as not answered.
    return ReadRegValue(RegRoot::CurrentUser, kLoginKey, kExtensionValue).value_or("") == "1";
}

std::string Utf8(const std::string& windows1252) {
    return FromWindows1252(windows1252).toStdString();
}

}  // namespace

TBrowserLogin::TBrowserLogin(QObject* parent)
    : QObject(parent), extensionAnswered_(ExtensionAnswered()) {
    askTimer_.setSingleShot(true);
    // If the browser does not ask within kAskTime after Hand, NotAsked runs; Post stops this timer
    // when the gate reports Asked.
    askTimer_.setInterval(kAskTime);
    QObject::connect(&askTimer_, &QTimer::timeout, this, [this] { NotAsked(); });
    endTimer_.setSingleShot(true);
    // After the gate's lifetime the login is cancelled and its connection page dropped, so a later
    // offer has no page to open.
    endTimer_.setInterval(TLoginGate::kLifetime);
    QObject::connect(&endTimer_, &QTimer::timeout, this, [this] {
        gate_.Cancel();
        connectionPage_ = nullptr;
    });
    gate_.SetListener([this](const TLoginEvent& event) { Post(event); });
    server_.SetHeard([this] { Heard(); });
}

bool TBrowserLogin::Listen() {
    try {
        listening_ = server_.Listen(LoginSocketPath());
    } catch (const Exception&) {
        // A server that throws counts as not listening, so Ready stays false.
        listening_ = false;
    }
    return listening_;
}

bool TBrowserLogin::Ready(const TScriptSite& site) const {
    return listening_ && site.loginOrigin && extensionAnswered_;
}

void TBrowserLogin::Hand(const std::string& script, const TScriptSite& site, std::string user,
                         std::string password, std::function<void()> connectionPage) {
    // Each login gets a new serial; deferred events and open questions compare theirs with it to
    // tell whether their login is still the one in hand.
    ++serial_;
    script_ = script;
    // A script whose name gives no service is shown by its file name.
    service_ = ServiceOfScript(script).value_or(script);
    loginOrigin_ = site.loginOrigin ? site.loginOrigin->Text() : "";
    connectionPage_ = std::move(connectionPage);
    std::vector<std::string> origins = ApprovedOrigins(script);
    // The script's own login origin is approved for every login, after the stored ones.
    origins.push_back(loginOrigin_);
    gate_.Begin(origins, std::move(user), std::move(password));
    ShellOpen(Utf8(site.loginPage));
    askTimer_.start();
    endTimer_.start();
}

std::vector<std::string> TBrowserLogin::ApprovedOrigins(const std::string& script) {
    std::istringstream list(ReadRegValue(RegRoot::CurrentUser, kOriginsKey, script).value_or(""));
    std::vector<std::string> origins;
    // A stored value "x y" gives two origins; none stored gives an empty list.
    for (std::string origin; list >> origin;) origins.push_back(origin);
    return origins;
}

void TBrowserLogin::Heard() {
    SetExtensionAnswered(true);
}

// Kept in the settings for the next runs, written only when it changes: every page with a
// login field speaks.
void TBrowserLogin::SetExtensionAnswered(bool answered) {
    if (answered == extensionAnswered_) return;
    extensionAnswered_ = answered;
    WriteRegValue(RegRoot::CurrentUser, kLoginKey, kExtensionValue, answered ? "1" : "0");
}

void TBrowserLogin::Post(const TLoginEvent& event) {
    if (event.news == TLoginNews::Asked) askTimer_.stop();
    if (event.news == TLoginNews::Asked || event.news == TLoginNews::Filled) return;
    // Deferred with a zero timer, so the message box opens from the event loop rather than inside
    // the gate's listener; the captured serial drops the event once another Hand has begun.
    QTimer::singleShot(0, this, [this, event, serial = serial_] {
        if (serial == serial_) Tell(event);
    });
}

void TBrowserLogin::Tell(const TLoginEvent& event) {
    switch (event.news) {
        case TLoginNews::OtherOrigin:
            AskAboutOrigin(event.text);
            break;
        case TLoginNews::Invalid:
            OfferOtherWays("The login page of " + service_ +
                           " did not take the account Keyfarer filled in. It said:\r\n\r\n" +
                           ShownText(event.text, kMostPageText) +
                           "\r\n\r\nKeyfarer did not send the form.");
            break;
        case TLoginNews::ShownAgain:
            OfferOtherWays(service_ +
                           " showed its login form again after Keyfarer sent the password: the "
                           "password kept for this account may be wrong. Keyfarer sends it only "
                           "once. Check the account in Edit List.");
            break;
        case TLoginNews::NoForm:
            OfferOtherWays("The login page of " + service_ +
                           " showed no password field after Keyfarer filled in the user name.");
            break;
        case TLoginNews::Asked:
        case TLoginNews::Filled:
            break;
    }
}

// The extension may be missing or switched off, or the page showed no login form: the next
// Connect writes the connection page until the extension speaks again.
void TBrowserLogin::NotAsked() {
    SetExtensionAnswered(false);
    OfferOtherWays("The browser has not asked Keyfarer for the " + service_ + " account within " +
                   std::to_string(kAskTime.count()) +
                   " seconds: the Keyfarer extension may be missing or switched off in your "
                   "default browser, or the page shows no login form.");
}

void TBrowserLogin::OfferOtherWays(const std::string& what) {
    // The way in of the login in hand when the message came, even if it ends meanwhile.
    std::function<void()> connectionPage = connectionPage_;
    const int serial = serial_;
    if (MessageBox(what + "\r\n\r\n" + kOtherWays, MsgIcon::Warning, MsgButtons::YesNo) !=
            MsgResult::Yes ||
        !connectionPage)
        return;
    // Only while no other login has begun are its gate and ask timer stopped; the connection page
    // opens either way.
    if (serial == serial_) {
        gate_.Cancel();
        askTimer_.stop();
    }
    connectionPage();
}

void TBrowserLogin::AskAboutOrigin(const std::string& origin) {
    // Of the login in hand when the question came, even if another Connect follows.
    const std::string script = script_;
    const std::string service = service_;
    const int serial = serial_;
    MessageBoxRequest request;
    request.text = "A login form at " + origin + " asks for the " + service + " account, but the " +
                   service + " script names its login page at " + loginOrigin_ + ".\r\n\r\nDoes " +
                   origin + " belong to " + service +
                   "? Answer Yes only if you are sure: Keyfarer then fills the account in there, "
                   "now and at later connections. Reload the page in the browser after "
                   "answering.";
    request.icon = MsgIcon::Question;
    request.buttons = MsgButtons::YesNo;
    request.defaultNo = true;
    if (MessageBox(request) != MsgResult::Yes) return;
    // Two questions for one origin may both have been answered.
    const std::vector<std::string> approved = ApprovedOrigins(script);
    // An origin already stored is not written twice, e.g. "a b" with "b" approved again stays "a
    // b".
    if (std::find(approved.begin(), approved.end(), origin) == approved.end()) {
        std::string list;
        for (const std::string& known : approved) list += known + " ";
        WriteRegValue(RegRoot::CurrentUser, kOriginsKey, script, list + origin);
    }
    // The stored approval serves later logins; the gate of a newer login is left alone.
    if (serial == serial_) gate_.Approve(origin);
}

}  // namespace kf
