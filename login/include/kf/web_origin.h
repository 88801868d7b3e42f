#pragma once

#include <string>
#include <string_view>

namespace kf {

// The origin of an http or https address as a browser writes it: scheme, host and port
// ("https://github.com", "http://127.0.0.1:8787"), letters in lower case, an international
// host in its ASCII (punycode) form, the scheme's default port left out; a trailing dot
// stays, as it makes another host. Empty for anything else.
std::string WebOrigin(std::string_view address);

// Whether the text is an origin exactly as WebOrigin writes one.
bool IsWebOrigin(std::string_view text);

}  // namespace kf
