#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kf {

struct ParsedUrl {
    std::string server;  // host, with ":" and port when the address names one
    std::string path;    // from the first "/" after the host, or "/"
};

// Nothing when the address does not begin with "http://" (any case) or holds control
// characters, which would end the request line early.
std::optional<ParsedUrl> ParseUrl(std::string_view url);

}  // namespace kf
