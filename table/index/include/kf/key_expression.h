#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kf {

// A table field as the key-expression parser sees it: where its stored text lies in the
// raw record (byte 0 is the deletion flag).
struct KeyField {
    std::string name;
    char type = 'C';
    std::size_t offset = 0;
    std::size_t length = 0;
};

namespace keyexpr {
class Node;
}

// A compiled key expression: field names (any letter case) joined by "+". Anything else
// of the expression language is refused with a parser error naming what was found.
class KeyExpression {
  public:
    static constexpr std::size_t kMaxText = 100;

    // Throws EKeyExpressionError.
    static KeyExpression Compile(const std::string& text, const std::vector<KeyField>& fields);

    KeyExpression(KeyExpression&&) noexcept;
    KeyExpression& operator=(KeyExpression&&) noexcept;
    ~KeyExpression();

    const std::string& Text() const { return text_; }
    // The type letter of the value: C, D, F or N.
    char ResultType() const;
    std::size_t ResultLength() const;
    // Writes ResultLength() bytes of the key of a raw, unscrambled record.
    void Evaluate(const std::uint8_t* record, std::uint8_t* key) const;

  private:
    KeyExpression(std::string text, std::unique_ptr<keyexpr::Node> root);

    std::string text_;
    std::unique_ptr<keyexpr::Node> root_;
};

}  // namespace kf
