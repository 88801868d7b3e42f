#include "kf/key_expression.h"

#include "key_parser.h"
#include "kf/ndx_errors.h"

namespace kf {

KeyExpression KeyExpression::Compile(const std::string& text, const std::vector<KeyField>& fields) {
    if (text.size() > kMaxText)
        throw EKeyExpressionError(300, "Expression length exceeds 100 bytes");
    keyexpr::Parser parser(text, fields);
    return KeyExpression(text, parser.Parse());
}

KeyExpression::KeyExpression(std::string text, std::unique_ptr<keyexpr::Node> root)
    : text_(std::move(text)), root_(std::move(root)) {}

KeyExpression::KeyExpression(KeyExpression&&) noexcept = default;
KeyExpression& KeyExpression::operator=(KeyExpression&&) noexcept = default;
KeyExpression::~KeyExpression() = default;

char KeyExpression::ResultType() const {
    return root_->Type();
}

std::size_t KeyExpression::ResultLength() const {
    return root_->Length();
}

void KeyExpression::Evaluate(const std::uint8_t* record, std::uint8_t* key) const {
    root_->Evaluate(record, key);
}

}  // namespace kf
