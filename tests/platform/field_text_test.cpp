#include <gtest/gtest.h>

#include "kf/field_text.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

// A field stores a text whole or not at all; its length counts the bytes of the code page,
// one per character, whatever the text's length in UTF-16.
TEST(FieldTextTest, ATextIsStoredWholeOrRefused) {
    struct Case {
        const char* utf8;
        std::size_t width;
        const char* stored;  // nullptr: refused as too long
    };
    const Case cases[] = {
        {"", 0, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, nullptr},
        {"\u20AC\u00E9\u2122", 3, "\x80\xE9\x99"},
        {"\u20AC\u00E9\u2122!", 3, nullptr},
        {"twenty characters ok", 20, "twenty characters ok"},
        {"twenty-one characters", 20, nullptr},
        {"anything", kAnyWidth, "anything"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const QString text = QString::fromUtf8(c.utf8);
        if (c.stored) {
            EXPECT_EQ(FieldBytes(text, c.width), c.stored);
            continue;
        }
        try {
            FieldBytes(text, c.width);
            ADD_FAILURE() << "stored";
        } catch (const ETextTooLong& e) {
            EXPECT_EQ(e.Width(), c.width);
            EXPECT_EQ(e.message(), "The text has " + std::to_string(c.width + 1) +
                                       " characters and cannot be stored. Please use at most " +
                                       std::to_string(c.width) + " characters here.");
        }
    }
}

// The character is named before the length is counted: it could not be stored in any width.
TEST(FieldTextTest, ACharacterOutsideTheCodePageIsNamedFirst) {
    EXPECT_THROW(FieldBytes(QString::fromUtf8("much too long \u043A"), 3), ECharacterNotInCodePage);
}

// A field of digits holds a number: blanks around it, as a character field keeps them, but no
// other character, which the message names.
TEST(FieldTextTest, AFieldOfDigitsRefusesOtherCharacters) {
    struct Case {
        const char* text;
        const char* refused;  // the character named, nullptr: stored
    };
    const Case cases[] = {{"60", nullptr}, {" 7 ", nullptr}, {"", nullptr}, {"6a", "a"},
                          {"abc", "a"},    {"1 2", " "},     {"-5", "-"},   {"\xE9", "\xE9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = FromWindows1252(c.text);
        if (!c.refused) {
            EXPECT_EQ(FieldBytes(text, 3, FieldChars::Digits), c.text);
            continue;
        }
        try {
            FieldBytes(text, 3, FieldChars::Digits);
            ADD_FAILURE() << "stored";
        } catch (const ENotADigit& e) {
            EXPECT_EQ(e.message(), std::string("The character '") + c.refused +
                                       "' cannot be stored. Please use only the digits 0 to 9 "
                                       "here.");
        }
    }
    EXPECT_THROW(FieldBytes("1234", 3, FieldChars::Digits), ETextTooLong);
}

}  // namespace
}  // namespace kf
