#include "kf/browser_login.h"
#include "kf/script_site.h"
#include "kf/unit1.h"
#include "kf/windows1252.h"

namespace kf {

void TForm1::StartBrowserLogin() {
    login_ = new TBrowserLogin(this);
    // Another program of the user's may listen already: this one then connects through the
    // connection page.
    login_->Listen();
}

bool TForm1::HandToBrowser(const std::string& script, const std::string& scriptText,
                           const std::string& user, const std::string& pass,
                           const TextLines& page) {
    const TScriptSite site = ReadScriptSite(scriptText);
    if (!login_ || !login_->Ready(site)) return false;
    login_->Hand(script, site, FromWindows1252(user).toStdString(),
                 FromWindows1252(pass).toStdString(), [this, page] { OpenConnectionPage(page); });
    return true;
}

}  // namespace kf
