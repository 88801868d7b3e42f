#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "kf/exception.h"

namespace kf {

// A character that Windows-1252 text cannot hold; the message names it.
class ECharacterNotInCodePage : public Exception {
  public:
    explicit ECharacterNotInCodePage(char32_t character);
    char32_t Character() const { return character_; }

  private:
    char32_t character_;
};

// "U+043A CYRILLIC SMALL LETTER KA": a character as messages name it.
std::string CharacterName(char32_t character);

// The program's text is Windows-1252, one byte per character. Every byte has a character of
// its own (the five bytes the code page leaves unassigned stand for the C1 controls of the
// same number, as browsers read them), so text read and stored again keeps its bytes.
QString FromWindows1252(std::string_view bytes);

// The bytes of the text; throws ECharacterNotInCodePage for the first character the code
// page cannot hold.
std::string ToWindows1252(const QString& text);

}  // namespace kf
