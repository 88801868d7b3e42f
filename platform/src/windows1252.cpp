#include "kf/windows1252.h"

#include <unicode/uchar.h>

#include <QList>

#include <array>
#include <cstdio>

namespace kf {
namespace {

// The characters of bytes 0x80 to 0x9F; every other byte is the character of its number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t CharacterOf(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t{byte};
}

// The byte of a character, or -1 when the code page has none.
int ByteOf(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) return static_cast<int>(0x80 + i);
    return -1;
}

}  // namespace

// Characters without a name get ICU's label for them.
std::string CharacterName(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    char name[128];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = u_charName(static_cast<UChar32>(c), U_EXTENDED_CHAR_NAME, name,
                                      static_cast<int32_t>(sizeof name), &error);
    if (U_FAILURE(error) || length <= 0) return code;
    return std::string(code) + " " + std::string(name, static_cast<std::size_t>(length));
}

ECharacterNotInCodePage::ECharacterNotInCodePage(char32_t character)
    : Exception("The character " + CharacterName(character) +
                " cannot be stored. Please use only characters of the Windows-1252 set."),
      character_(character) {}

QString FromWindows1252(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[static_cast<qsizetype>(i)] = QChar(CharacterOf(static_cast<unsigned char>(bytes[i])));
    return text;
}

std::string ToWindows1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A pair of surrogates is one character; a lone one is refused as it is.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const int byte = ByteOf(c);
        if (byte < 0) throw ECharacterNotInCodePage(c);
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

std::string ShownText(std::string_view utf8, std::size_t most) {
    const QList<uint> chars =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4();
    const std::size_t count = static_cast<std::size_t>(chars.size());
    if (most == 0) return {};
    const bool cut = count > most;
    std::string shown;
    for (std::size_t i = 0; i < (cut ? most - 1 : count); ++i) {
        const auto c = static_cast<char32_t>(chars[static_cast<qsizetype>(i)]);
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        const int byte = control ? -1 : ByteOf(c);
        shown.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    if (cut) shown.push_back('\x85');
    return shown;
}

}  // namespace kf
