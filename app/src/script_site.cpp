#include "kf/script_site.h"

#include <algorithm>

#include "kf/windows1252.h"

namespace kf {
namespace {

bool IsHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsWord(std::string_view text, std::string_view word) {
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(),
                      [](char a, char b) { return LowerAscii(a) == b; });
}

std::string_view TrimHtmlSpace(std::string_view text) {
    while (!text.empty() && IsHtmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsHtmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The attributes of a tag, read as a browser reads them, from just after the tag's name.
class AttributeReader {
  public:
    explicit AttributeReader(std::string_view tag) : tag_(tag) {}

    // The value of the first attribute of that (lower-case) name; none when the tag has no
    // such attribute or never ends.
    std::optional<std::string_view> Find(std::string_view name) {
        for (;;) {
            while (pos_ < tag_.size() && (IsHtmlSpace(tag_[pos_]) || tag_[pos_] == '/')) ++pos_;
            if (pos_ >= tag_.size() || tag_[pos_] == '>') return std::nullopt;
            const std::string_view attribute = Name();
            const std::optional<std::string_view> value = Value();
            if (!value) return std::nullopt;
            if (IsWord(attribute, name)) return value;
        }
    }

  private:
    // A name takes at least its first character, even an '='.
    std::string_view Name() {
        const std::size_t start = pos_++;
        while (pos_ < tag_.size() && !IsHtmlSpace(tag_[pos_]) && tag_[pos_] != '/' &&
               tag_[pos_] != '>' && tag_[pos_] != '=')
            ++pos_;
        return tag_.substr(start, pos_ - start);
    }

    // The value after the name, empty without one; none when a quoted value never ends.
    std::optional<std::string_view> Value() {
        std::size_t at = pos_;
        while (at < tag_.size() && IsHtmlSpace(tag_[at])) ++at;
        if (at >= tag_.size() || tag_[at] != '=') return std::string_view();
        ++at;
        while (at < tag_.size() && IsHtmlSpace(tag_[at])) ++at;
        if (at < tag_.size() && (tag_[at] == '"' || tag_[at] == '\'')) {
            const std::size_t end = tag_.find(tag_[at], at + 1);
            if (end == std::string_view::npos) return std::nullopt;
            pos_ = end + 1;
            return tag_.substr(at + 1, end - at - 1);
        }
        const std::size_t start = at;
        while (at < tag_.size() && !IsHtmlSpace(tag_[at]) && tag_[at] != '>') ++at;
        pos_ = at;
        return tag_.substr(start, at - start);
    }

    std::string_view tag_;
    std::size_t pos_ = 0;
};

// What follows "<form" of the script's first form tag outside comments; none without one.
std::optional<std::string_view> FirstFormTag(std::string_view html) {
    constexpr std::string_view kCommentStart = "<!--", kCommentEnd = "-->", kForm = "<form";
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at)) {
        if (html.substr(at).starts_with(kCommentStart)) {
            const std::size_t end = html.find(kCommentEnd, at + kCommentStart.size());
            if (end == std::string_view::npos) return std::nullopt;
            at = end + kCommentEnd.size();
            continue;
        }
        const std::size_t after = at + kForm.size();
        if (IsWord(html.substr(at, kForm.size()), kForm) &&
            (after == html.size() || IsHtmlSpace(html[after]) || html[after] == '/' ||
             html[after] == '>'))
            return html.substr(after);
        ++at;
    }
    return std::nullopt;
}

}  // namespace

TScriptSite ReadScriptSite(std::string_view script) {
    TScriptSite site;
    const std::optional<std::string_view> form = FirstFormTag(script);
    if (!form) return site;
    if (const std::optional<std::string_view> action = AttributeReader(*form).Find("action")) {
        site.formAction = TrimHtmlSpace(*action);
        site.formOrigin = OriginOf(FromWindows1252(site.formAction));
    }
    if (const std::optional<std::string_view> page =
            AttributeReader(*form).Find("data-login-page")) {
        const std::string address(TrimHtmlSpace(*page));
        std::optional<TOrigin> origin = OriginOf(FromWindows1252(address));
        if (origin && (origin->scheme == "https" || origin->scheme == "http")) {
            site.loginPage = address;
            site.loginOrigin = std::move(origin);
        }
    }
    return site;
}

}  // namespace kf
