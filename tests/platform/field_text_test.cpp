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

}  // namespace
}  // namespace kf
