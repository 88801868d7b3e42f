#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kf/web_origin.h"

namespace kf {

// What a submission script says about the site it logs into.
struct TScriptSite {
    // The address the script's first form posts to, as the script writes it (Windows-1252);
    // empty when the form names none.
    std::string formAction;
    // Where that address leads; none when it names no site (no form, a relative address).
    std::optional<TOrigin> formOrigin;
    // The page where the service's login starts, which Connect hands to the browser for its
    // extension to fill: the first form's "data-login-page" attribute, as the script writes
    // it (Windows-1252), when it names an http or https page; else empty.
    std::string loginPage;
    // Where the login page leads, when there is one.
    std::optional<TOrigin> loginOrigin;
};

// Reads a submission script (Windows-1252 HTML). The page posts the first form of the
// script, so only that form counts; commented-out markup does not. The connection page
// ignores the login page attribute, as browsers do with any "data-" attribute.
TScriptSite ReadScriptSite(std::string_view script);

}  // namespace kf
