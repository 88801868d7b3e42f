#pragma once

#include <memory>
#include <string>
#include <vector>

#include "key_lexer.h"
#include "key_nodes.h"
#include "kf/key_expression.h"

namespace kf::keyexpr {

// Recursive descent over the grammar
//   expression := term { "+" term }
//   term       := field | "(" expression ")"
// Every other construct of the language is recognised far enough to name it in the error.
class Parser {
  public:
    Parser(const std::string& text, const std::vector<KeyField>& fields);
    std::unique_ptr<Node> Parse();

  private:
    std::unique_ptr<Node> Expression();
    std::unique_ptr<Node> Term();
    std::unique_ptr<Node> Field(const Token& name);
    void Advance() { token_ = lexer_.Next(); }
    [[noreturn]] void Unsupported() const;

    Lexer lexer_;
    const std::vector<KeyField>& fields_;
    Token token_;
};

}  // namespace kf::keyexpr
