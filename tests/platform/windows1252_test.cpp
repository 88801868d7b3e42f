#include <gtest/gtest.h>

#include "kf/windows1252.h"

namespace kf {
namespace {

TEST(Windows1252Test, EveryByteKeepsItsValueThroughText) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const QString text = FromWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToWindows1252(text), all);
}

TEST(Windows1252Test, CharactersOfTheSetHaveTheirBytes) {
    struct Case {
        char16_t character;
        unsigned char byte;
    };
    const Case cases[] = {{u'A', 0x41},
                          {u'\u20AC', 0x80},
                          {u'\u201A', 0x82},
                          {u'\u0192', 0x83},
                          {u'\u2026', 0x85},
                          {u'\u0160', 0x8A},
                          {u'\u017D', 0x8E},
                          {u'\u2019', 0x92},
                          {u'\u2122', 0x99},
                          {u'\u0178', 0x9F},
                          {u'\u00A0', 0xA0},
                          {u'\u00E9', 0xE9},
                          {u'\u00FF', 0xFF},
                          // The five bytes the code page leaves unassigned: their C1 controls.
                          {u'\u0081', 0x81},
                          {u'\u008D', 0x8D},
                          {u'\u008F', 0x8F},
                          {u'\u0090', 0x90},
                          {u'\u009D', 0x9D}};
    for (const Case& c : cases) {
        const QString text(QChar(c.character));
        EXPECT_EQ(ToWindows1252(text), std::string(1, static_cast<char>(c.byte)))
            << std::hex << static_cast<int>(c.character);
        EXPECT_EQ(FromWindows1252(std::string(1, static_cast<char>(c.byte))), text);
    }
    EXPECT_EQ(ToWindows1252(QString::fromUtf8("pr\u00EAt \u20AC5")),
              "pr\xEAt \x80"
              "5");
}

TEST(Windows1252Test, CharacterOutsideTheSetIsNamed) {
    struct Case {
        const char* utf8;
        char32_t first;
        std::string named;
    };
    const Case cases[] = {
        {"\u043A\u043B\u044E\u0447", U'\u043A', "U+043A CYRILLIC SMALL LETTER KA"},
        {"ok \u20AC then \U0001F600", U'\U0001F600', "U+1F600 GRINNING FACE"},
        // The byte 0x80 stands for the euro sign, not for this control.
        {"\u0080", U'\u0080', "U+0080 <control-0080>"},
        {"a\u2014b\u2015", U'\u2015', "U+2015 HORIZONTAL BAR"},
    };
    for (const Case& c : cases) {
        try {
            ToWindows1252(QString::fromUtf8(c.utf8));
            ADD_FAILURE() << c.named << " was stored";
        } catch (const ECharacterNotInCodePage& e) {
            EXPECT_EQ(e.Character(), c.first);
            EXPECT_EQ(e.message(), "The character " + c.named +
                                       " cannot be stored. Please use only characters of the "
                                       "Windows-1252 set.");
        }
    }
}

TEST(Windows1252Test, LoneSurrogateIsRefusedAsItself) {
    QString text = "a";
    text.append(QChar(char16_t{0xD800}));
    try {
        ToWindows1252(text);
        ADD_FAILURE() << "a lone surrogate was stored";
    } catch (const ECharacterNotInCodePage& e) {
        EXPECT_EQ(e.Character(), U'\xD800');
        EXPECT_NE(e.message().find("U+D800"), std::string::npos) << e.message();
    }
}

// Text from outside shown in a message: its own lines never reach the message, and what the
// code page cannot hold shows as one "?" a character.
TEST(Windows1252Test, ShownTextMasksControlsAndCutsLongText) {
    struct Case {
        std::string utf8;
        std::size_t most;
        std::string shown;
    };
    const Case cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC", 10, "caf\xE9 \x80"},
        {"line\r\nOpen now?\tx\x7F", 40, "line??Open now??x?"},
        {"\xC2\x85next", 10, "?next"},
        {"\xD0\xBA\xF0\x9F\x94\x91.", 10, "??."},
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcde\x85"},
        {"", 6, ""},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(ShownText(c.utf8, c.most), c.shown);
    }
}

}  // namespace
}  // namespace kf
