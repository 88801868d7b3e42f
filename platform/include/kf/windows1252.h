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

// A text from outside (UTF-8) as a message shows it: in Windows-1252, "?" for a control
// character or one the code page cannot hold, and cut to `most` characters, the last of them
// "…", when longer; a message's lines stay the program's own.
std::string ShownText(std::string_view utf8, std::size_t most);

}  // namespace kf
