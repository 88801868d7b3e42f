#include "key_lexer.h"

#include <cctype>
#include <cstring>

#include "kf/ndx_errors.h"
#include "parse_error.h"

namespace kf::keyexpr {

namespace {

bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c));
}
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

Token Lexer::Next() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    std::size_t start = pos_;
    if (pos_ >= text_.size()) return {TokenKind::End, "", start + 1};
    char c = text_[pos_];
    if (IsNameStart(c)) return Word(start);
    if (IsDigit(c)) return Digits(start);
    if (c == '"' || c == '\'' || c == '[') return Quoted(start);
    if (c == '.') return Dotted(start);
    ++pos_;
    if (c == '(') return {TokenKind::Open, "(", start + 1};
    if (c == ')') return {TokenKind::Close, ")", start + 1};
    if (c == ',') return {TokenKind::Comma, ",", start + 1};
    if (std::strchr("+-*/^$#=<>", c)) return {TokenKind::Operator, std::string(1, c), start + 1};
    throw ParseError(start + 1, std::string("unexpected character '") + c + "'");
}

Token Lexer::Word(std::size_t start) {
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    return {TokenKind::Name, text_.substr(start, pos_ - start), start + 1};
}

Token Lexer::Digits(std::size_t start) {
    while (pos_ < text_.size() && (IsDigit(text_[pos_]) || text_[pos_] == '.')) ++pos_;
    return {TokenKind::Number, text_.substr(start, pos_ - start), start + 1};
}

Token Lexer::Quoted(std::size_t start) {
    char close = text_[start] == '[' ? ']' : text_[start];
    std::size_t end = text_.find(close, start + 1);
    if (end == std::string::npos) throw ParseError(start + 1, "unterminated text literal");
    pos_ = end + 1;
    return {TokenKind::Text, text_.substr(start, pos_ - start), start + 1};
}

Token Lexer::Dotted(std::size_t start) {
    if (start + 1 < text_.size() && IsDigit(text_[start + 1])) return Digits(start);
    std::size_t end = text_.find('.', start + 1);
    if (end == std::string::npos) throw ParseError(start + 1, "unexpected character '.'");
    pos_ = end + 1;
    return {TokenKind::DotWord, text_.substr(start, pos_ - start), start + 1};
}

}  // namespace kf::keyexpr
