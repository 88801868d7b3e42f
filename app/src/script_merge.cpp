#include "kf/script_merge.h"

namespace kf {
namespace {

constexpr std::string_view kUserTag = "<username>";
constexpr std::string_view kPassTag = "<password>";
constexpr std::string_view kMarker = "###";
constexpr std::size_t kVersionLength = 3;

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

TextLines SplitLines(std::string_view text) {
    TextLines lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLinesCrLf(const TextLines& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

std::string TrimControl(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlankOrControl(text[begin])) ++begin;
    while (end > begin && IsBlankOrControl(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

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
        const std::string version = after.substr(0, kVersionLength);
        const std::string tail = after.size() > kVersionLength ? after.substr(kVersionLength) : "";
        page[i].resize(m);
        auto at = page.begin() + static_cast<std::ptrdiff_t>(i + 1);
        at = page.insert(at, tail);
        page.insert(at, script.begin(), script.end());
        return version;
    }
    return {};
}

}  // namespace kf
