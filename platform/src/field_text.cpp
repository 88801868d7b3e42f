#include "kf/field_text.h"

#include "kf/windows1252.h"

namespace kf {

ETextTooLong::ETextTooLong(std::size_t length, std::size_t width)
    : Exception("The text has " + std::to_string(length) +
                " characters and cannot be stored. Please use at most " + std::to_string(width) +
                " characters here."),
      width_(width) {}

ENotADigit::ENotADigit(QChar character)
    : Exception("The character '" + ToWindows1252(QString(character)) +
                "' cannot be stored. Please use only the digits 0 to 9 here.") {}

std::string FieldBytes(const QString& text, std::size_t width, FieldChars chars) {
    std::string bytes = ToWindows1252(text);
    if (chars == FieldChars::Digits) {
        for (QChar c : text.trimmed())
            if (c < u'0' || c > u'9') throw ENotADigit(c);
    }
    if (bytes.size() > width) throw ETextTooLong(bytes.size(), width);
    return bytes;
}

}  // namespace kf
