#include "kf/field_text.h"

#include "kf/windows1252.h"

namespace kf {

ETextTooLong::ETextTooLong(std::size_t length, std::size_t width)
    : Exception("The text has " + std::to_string(length) +
                " characters and cannot be stored. Please use at most " + std::to_string(width) +
                " characters here."),
      width_(width) {}

std::string FieldBytes(const QString& text, std::size_t width) {
    std::string bytes = ToWindows1252(text);
    if (bytes.size() > width) throw ETextTooLong(bytes.size(), width);
    return bytes;
}

}  // namespace kf
