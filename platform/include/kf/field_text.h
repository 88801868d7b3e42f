#pragma once

#include <QString>
#include <cstddef>
#include <limits>
#include <string>

#include "kf/exception.h"

namespace kf {

// A text longer than the field that would hold it; the message names the limit.
class ETextTooLong : public Exception {
  public:
    ETextTooLong(std::size_t length, std::size_t width);
    std::size_t Width() const { return width_; }

  private:
    std::size_t width_;
};

// A character that a field of digits cannot hold; the message names it.
class ENotADigit : public Exception {
  public:
    explicit ENotADigit(QChar character);
};

// What a field holds besides its width: any text, or a number written in digits (blanks around
// them aside, as a character field keeps them).
enum class FieldChars { Any, Digits };

// The width of a text that no field limits (its length is checked elsewhere).
inline constexpr std::size_t kAnyWidth = std::numeric_limits<std::size_t>::max();

// The bytes a character field `width` characters wide stores for a text, whole: throws
// ECharacterNotInCodePage for a character Windows-1252 cannot hold and ETextTooLong for a text
// longer than the field, and ENotADigit for any other character in a field of digits. Nothing is
// ever cut.
std::string FieldBytes(const QString& text, std::size_t width, FieldChars chars = FieldChars::Any);

}  // namespace kf
