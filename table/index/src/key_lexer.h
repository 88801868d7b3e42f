#pragma once

#include <cstddef>
#include <string>

namespace kf::keyexpr {

enum class TokenKind {
    Name,      // field or function name
    Operator,  // + - * / ^ $ # = < >
    Open,
    Close,
    Comma,
    Text,  // quoted literal
    Number,
    DotWord,  // .T. .F. .AND. .OR. .NOT.
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    std::size_t position = 0;  // 1-based column in the expression
};

// Splits a key expression into tokens; throws EKeyExpressionError on a stray character.
class Lexer {
  public:
    explicit Lexer(const std::string& text) : text_(text) {}
    Token Next();

  private:
    Token Word(std::size_t start);
    Token Quoted(std::size_t start);
    Token Digits(std::size_t start);
    Token Dotted(std::size_t start);

    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace kf::keyexpr
