#include "key_parser.h"

#include <algorithm>
#include <cctype>

#include "parse_error.h"

namespace kf::keyexpr {

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

Parser::Parser(const std::string& text, const std::vector<KeyField>& fields)
    : lexer_(text), fields_(fields) {
    Advance();
}

std::unique_ptr<Node> Parser::Parse() {
    auto root = Expression();
    if (token_.kind != TokenKind::End) Unsupported();
    return root;
}

std::unique_ptr<Node> Parser::Expression() {
    std::vector<std::unique_ptr<Node>> parts;
    parts.push_back(Term());
    while (token_.kind == TokenKind::Operator && token_.text == "+") {
        Advance();
        parts.push_back(Term());
    }
    if (parts.size() == 1) return std::move(parts.front());
    return std::make_unique<ConcatNode>(std::move(parts));
}

std::unique_ptr<Node> Parser::Term() {
    if (token_.kind == TokenKind::Open) {
        Advance();
        auto inner = Expression();
        if (token_.kind != TokenKind::Close) {
            if (token_.kind == TokenKind::End) throw ParseError(token_.position, "missing ')'");
            Unsupported();
        }
        Advance();
        return inner;
    }
    if (token_.kind != TokenKind::Name) Unsupported();
    Token name = token_;
    Advance();
    if (token_.kind == TokenKind::Open)
        throw ParseError(name.position, "function " + Upper(name.text) + "() is not supported");
    return Field(name);
}

std::unique_ptr<Node> Parser::Field(const Token& name) {
    std::string wanted = Upper(name.text);
    auto it = std::find_if(fields_.begin(), fields_.end(),
                           [&](const KeyField& f) { return Upper(f.name) == wanted; });
    if (it == fields_.end())
        throw ParseError(name.position, "'" + name.text + "' is not a field of the table");
    if (it->type != 'C')
        throw ParseError(name.position, "field " + wanted + " of type " + it->type +
                                            " is not supported, only character fields are");
    return std::make_unique<FieldNode>(it->offset, it->length);
}

void Parser::Unsupported() const {
    switch (token_.kind) {
        case TokenKind::End:
            throw ParseError(token_.position, "operand expected");
        case TokenKind::Operator:
            throw ParseError(token_.position, "operator '" + token_.text + "' is not supported");
        case TokenKind::Text:
        case TokenKind::Number:
            throw ParseError(token_.position, "constant " + token_.text + " is not supported");
        case TokenKind::DotWord:
            throw ParseError(token_.position, Upper(token_.text) + " is not supported");
        default:
            throw ParseError(token_.position, "unexpected '" + token_.text + "'");
    }
}

}  // namespace kf::keyexpr
