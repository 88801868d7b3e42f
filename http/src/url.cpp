#include "url.h"

#include <algorithm>

#include "text.h"

namespace kf {

std::optional<ParsedUrl> ParseUrl(std::string_view url) {
    constexpr std::string_view kScheme = "HTTP://";
    if (!StartsWithNoCase(url, kScheme)) return std::nullopt;
    bool control = std::any_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (control) return std::nullopt;
    std::string_view rest = url.substr(kScheme.size());
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return ParsedUrl{std::string(rest), "/"};
    return ParsedUrl{std::string(rest.substr(0, slash)), std::string(rest.substr(slash))};
}

}  // namespace kf
