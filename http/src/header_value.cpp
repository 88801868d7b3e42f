/*
 * Extracts one header's value from a response's lines and decodes MIME encoded words in it.
 * HeaderValue finds the first line that starts with the name, ignoring case, and appends the
 * continuation lines that begin with a blank. Unless the header is exempt or too long, it passes
 * the result to DecodeEncodedWords. That function scans left to right, replaces each
 * "=?charset?X?text?=" it can read with the decoded bytes and copies everything else unchanged;
 * the charset is skipped.
 */
#include "header_value.h"

#include <algorithm>
#include <optional>

#include "base64.h"
#include "text.h"

namespace kf {
namespace {

// Values longer than this are left as they arrived.
constexpr std::size_t kMaxDecodedValue = 255;

struct EncodedWord {
    std::size_t length;  // characters from "=?" to "?=" inclusive
    std::string text;    // the decoded bytes
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            out += ' ';
        } else if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // "=41" becomes 'A' (4*16+1 = 65); an "=" not followed by two hex digits is copied as
            // it stands.
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads "=?charset?X?text?=" at the start of the view.
std::optional<EncodedWord> ReadEncodedWord(std::string_view s) {
    if (s.substr(0, 2) != "=?") return std::nullopt;
    std::size_t charsetEnd = s.find('?', 2);
    // The encoding letter sits between the charset's closing "?" and a second "?": for
    // "=?x?B?QQ==?=", charsetEnd is 3, the encoding is 'B' and the text starts at 6.
    if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= s.size() ||
        s[charsetEnd + 2] != '?') {
        return std::nullopt;
    }
    char encoding = s[charsetEnd + 1];
    std::size_t textStart = charsetEnd + 3;
    std::size_t textEnd = s.find("?=", textStart);
    if (textEnd == std::string_view::npos) return std::nullopt;
    std::string_view text = s.substr(textStart, textEnd - textStart);
    std::optional<std::string> decoded;
    if (encoding == 'B' || encoding == 'b') decoded = Base64Decode(text);
    if (encoding == 'Q' || encoding == 'q') decoded = DecodeQuotedPrintable(text);
    // Any other encoding letter leaves decoded empty, so the caller copies the characters
    // literally.
    if (!decoded) return std::nullopt;
    std::replace(decoded->begin(), decoded->end(), '_', ' ');
    // The length counts through the closing "?=", so the caller resumes right after the word.
    return EncodedWord{textEnd + 2, std::move(*decoded)};
}

bool IsLinearWhite(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string DecodeEncodedWords(std::string_view value) {
    std::string out;
    std::size_t i = 0;
    while (i < value.size()) {
        auto word = ReadEncodedWord(value.substr(i));
        if (!word) {
            out += value[i++];
            continue;
        }
        out += word->text;
        i += word->length;
        // Blanks between two encoded words are not part of the text.
        std::size_t j = i;
        while (j < value.size() && IsLinearWhite(value[j])) ++j;
        // The blanks are skipped only when another encoded word follows them: "=?x?Q?a?=
        // =?x?Q?b?=" yields "ab", while a blank before plain text is kept.
        if (j > i && j < value.size() && ReadEncodedWord(value.substr(j))) i = j;
    }
    return out;
}

std::string HeaderValue(const std::vector<std::string>& lines, std::string name) {
    // "Date" and "Date:" both match as "Date:", so a name that already has its colon is not
    // doubled.
    if (name.empty() || name.back() != ':') name += ':';
    auto match = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return StartsWithNoCase(line, name);
    });
    if (match == lines.end()) return {};
    std::string value = Trim(std::string_view(*match).substr(name.size()));
    for (auto next = match + 1;
         next != lines.end() && !next->empty() && ((*next)[0] == ' ' || (*next)[0] == '\t');
         ++next) {
        // Each continuation line is trimmed and joined with a single space.
        value += ' ' + Trim(*next);
    }
    std::string lower = LowerCase(name);
    bool exempt = lower == "content-type:" || lower == "x-uidl:";
    // Values longer than the limit are returned without decoding.
    if (exempt || value.size() > kMaxDecodedValue) return value;
    return DecodeEncodedWords(value);
}

}  // namespace kf
