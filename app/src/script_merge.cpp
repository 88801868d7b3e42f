#include "kf/script_merge.h"

namespace kf {
namespace {

constexpr std::string_view kUserTag = "<username>";
constexpr std::string_view kPassTag = "<password>";
constexpr std::string_view kMarker = "###";

}  // namespace

std::string HtmlEscape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string SubstituteLine(const std::string& line, const std::string& user,
                           const std::string& pass) {
    struct Place {
        std::size_t at;
        std::string_view tag;
        const std::string* value;
    };
    Place first{line.find(kUserTag), kUserTag, &user};
    Place second{line.find(kPassTag), kPassTag, &pass};
    if (second.at < first.at) std::swap(first, second);
    std::string out = line;
    // The later placeholder first, so the earlier position stays valid.
    for (const Place& p : {second, first}) {
        if (p.at == std::string::npos || p.value->empty()) continue;
        out.replace(p.at, p.tag.size(), HtmlEscape(*p.value));
    }
    return out;
}

std::string MergeScript(TextLines& page, const TextLines& script) {
    for (std::size_t i = 0; i < page.size(); ++i) {
        const std::size_t m = page[i].find(kMarker);
        if (m == std::string::npos) continue;
        const std::string after = page[i].substr(m + kMarker.size());
        const std::string version = after.substr(0, kVersionCodeLength);
        const std::string tail =
            after.size() > kVersionCodeLength ? after.substr(kVersionCodeLength) : "";
        page[i].resize(m);
        auto at = page.begin() + static_cast<std::ptrdiff_t>(i + 1);
        at = page.insert(at, tail);
        page.insert(at, script.begin(), script.end());
        return version;
    }
    return {};
}

}  // namespace kf
