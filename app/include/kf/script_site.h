#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace kf {

// Where a web address leads, as browsers tell sites apart: scheme, host and port, compared
// exactly ("https://github.com" is neither "https://www.github.com" nor "http://github.com").
struct TOrigin {
    std::string scheme;  // lower case
    std::string host;    // lower case, an international name in its ASCII form
    int port = -1;       // the scheme's own port when the address names none

    bool operator==(const TOrigin&) const = default;

    // Whether it is https on https's own port.
    bool IsPlainHttps() const;
    // "https://github.com", "http://127.0.0.1:8787": the port only when it is not the scheme's
    // own.
    std::string Text() const;
};

// The origin of an absolute address; none when it names no scheme or no host.
std::optional<TOrigin> OriginOf(const QString& address);

// What a submission script says about the site it logs into.
struct TScriptSite {
    // The address the script's first form posts to, as the script writes it (Windows-1252);
    // empty when the form names none.
    std::string formAction;
    // Where that address leads; none when it names no site (no form, a relative address).
    std::optional<TOrigin> formOrigin;
};

// Reads a submission script (Windows-1252 HTML). The page posts the first form of the
// script, so only that form counts; commented-out markup does not.
TScriptSite ReadScriptSite(std::string_view script);

}  // namespace kf
