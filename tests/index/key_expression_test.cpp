/*
 * Compiles index key expressions against the account table's field layout. It checks two things:
 * the key bytes an expression builds from a sample record, and the errors for every construct the
 * compiler refuses, with their codes and 1-based character positions. KeyOf is the shared path. It
 * compiles, sizes a buffer from ResultLength and evaluates over the record. It then confirms that
 * the result is character type and that Text returns the expression exactly as it was written.
 */
#include "kf/key_expression.h"

#include <gtest/gtest.h>

#include "kf/ndx_errors.h"

namespace kf {
namespace {

// The account table's layout: deletion flag, then the fields at their offsets.
const std::vector<KeyField> kFields = {
    {"USERNAME", 'C', 1, 30}, {"PASSWORD", 'C', 31, 20}, {"SERVICE", 'C', 51, 30},
    {"DATE", 'D', 81, 8},     {"PW", 'C', 89, 20},       {"DAYS", 'C', 109, 3},
    {"NOTES", 'C', 112, 200},
};

// Offset 0 is the deletion flag, so fields start at 1; the 312 bytes end where NOTES (112 + 200)
// ends, and every field left unfilled stays blank.
std::string Record() {
    std::string r(312, ' ');
    r.replace(1, 5, "alice");
    r.replace(51, 6, "github");
    r.replace(109, 3, "090");
    return r;
}

std::string KeyOf(const std::string& expression) {
    KeyExpression e = KeyExpression::Compile(expression, kFields);
    std::string record = Record();
    std::string key(e.ResultLength(), '\0');
    // The buffer is exactly ResultLength bytes, the sum of the widths of the fields named, so
    // Evaluate fills it completely.
    e.Evaluate(reinterpret_cast<const std::uint8_t*>(record.data()),
               reinterpret_cast<std::uint8_t*>(key.data()));
    EXPECT_EQ(e.ResultType(), 'C');
    EXPECT_EQ(e.Text(), expression);
    return key;
}

TEST(KeyExpression, JoinsCharacterFieldsWithTheirPadding) {
    std::string service = "github" + std::string(24, ' ');
    std::string user = "alice" + std::string(25, ' ');
    // Each field contributes its whole declared width with its trailing blanks, and names match
    // whatever their case or surrounding blanks; "(days + service) + days" gives 3 + 30 + 3 = 36
    // bytes.
    EXPECT_EQ(KeyOf("service + username"), service + user);
    EXPECT_EQ(KeyOf("SERVICE+USERNAME"), service + user);
    EXPECT_EQ(KeyOf("  Service +UserName  "), service + user);
    EXPECT_EQ(KeyOf("username"), user);
    EXPECT_EQ(KeyOf("(days + service) + days"), "090" + service + "090");
    EXPECT_EQ(KeyOf("days+days+days"), "090090090");
}

TEST(KeyExpression, RefusesWhatItDoesNotSupportWithThePlace) {
    struct Case {
        const char* expression;
        const char* message;
    };
    // Positions count characters from 1: in "service + date" DATE begins at the 11th character,
    // and "service +" ends after 9, so the missing operand is reported at 10.
    const Case cases[] = {
        {"", "position 1: operand expected"},
        {"service +", "position 10: operand expected"},
        {"servic + username", "position 1: 'servic' is not a field of the table"},
        {"service + date", "position 11: field DATE of type D is not supported"},
        {"upper(service)", "position 1: function UPPER() is not supported"},
        {"service - username", "position 9: operator '-' is not supported"},
        {"service + \"x\"", "position 11: constant \"x\" is not supported"},
        {"service + 12", "position 11: constant 12 is not supported"},
        {".T.", "position 1: .T. is not supported"},
        {"service .and. username", "position 9: .AND. is not supported"},
        {"(service", "position 9: missing ')'"},
        {"service username", "position 9: unexpected 'username'"},
        {"service + 'abc", "position 11: unterminated text literal"},
        {"service ; username", "position 9: unexpected character ';'"},
        {"service)", "position 8: unexpected ')'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        try {
            KeyExpression::Compile(c.expression, kFields);
            ADD_FAILURE() << "compiled";
        } catch (const EKeyExpressionError& e) {
            EXPECT_EQ(e.Code(), 254);
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
        }
    }
}

TEST(KeyExpression, TextLongerThanTheHeaderHoldsIsRefused) {
    // Seven letters plus 93 blanks make exactly 100 characters, which still compile to the 30-byte
    // SERVICE key; trailing blanks count toward the limit, so one more blank is refused with code
    // 300.
    std::string text = "service" + std::string(93, ' ');
    EXPECT_EQ(KeyExpression::Compile(text, kFields).ResultLength(), 30u);
    try {
        KeyExpression::Compile(text + " ", kFields);
        FAIL();
    } catch (const EKeyExpressionError& e) {
        EXPECT_EQ(e.Code(), 300);
        EXPECT_EQ(e.message(), "Expression length exceeds 100 bytes");
    }
}

}  // namespace
}  // namespace kf
