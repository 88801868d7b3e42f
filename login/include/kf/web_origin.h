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
    // own. A trailing dot of the host stays, as it makes another host.
    std::string Text() const;
};

// The origin of an absolute address; none when it names no scheme or no host.
std::optional<TOrigin> OriginOf(const QString& address);

// The origin of an http or https address as a browser writes it (TOrigin::Text); empty for
// anything else.
std::string WebOrigin(std::string_view address);

// Whether the text is an origin exactly as WebOrigin writes one.
bool IsWebOrigin(std::string_view text);

}  // namespace kf
