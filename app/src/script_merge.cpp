#include "kf/script_merge.h"

#include <optional>

namespace kf {
namespace {

constexpr std::string_view kUserTag = "<username>";
constexpr std::string_view kPassTag = "<password>";
constexpr std::string_view kMarker = "###";

struct Marker {
    std::size_t line;
    std::size_t at;
};

// The first line holding the marker, and where in it.
std::optional<Marker> FindMarker(const TextLines& page) {
    for (std::size_t i = 0; i < page.size(); ++i) {
        const std::size_t m = page[i].find(kMarker);
        if (m != std::string::npos) return Marker{i, m};
    }
    return std::nullopt;
}

std::string CodeAt(const TextLines& page, const Marker& marker) {
    return page[marker.line].substr(marker.at + kMarker.size(), kVersionCodeLength);
}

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
    const std::optional<Marker> marker = FindMarker(page);
    if (!marker) return {};
    const std::string version = CodeAt(page, *marker);
    std::string& line = page[marker->line];
    const std::size_t tailAt = marker->at + kMarker.size() + version.size();
    const std::string tail = line.substr(tailAt);
    line.resize(marker->at);
    auto at = page.begin() + static_cast<std::ptrdiff_t>(marker->line + 1);
    at = page.insert(at, tail);
    page.insert(at, script.begin(), script.end());
    return version;
}

std::string TemplateVersionCode(const TextLines& page) {
    const std::optional<Marker> marker = FindMarker(page);
    return marker ? CodeAt(page, *marker) : std::string();
}

}  // namespace kf
