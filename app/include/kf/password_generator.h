#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kf/account_fields.h"
#include "kf/exception.h"

namespace kf {

// The system's random source gave no bytes.
class ERandomSourceFailed : public Exception {
  public:
    explicit ERandomSourceFailed(int error);
};

// The characters of a new password, by class: each class appears at least once.
inline constexpr std::string_view kPasswordUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view kPasswordLower = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view kPasswordDigits = "0123456789";
inline constexpr std::string_view kPasswordSymbols = "!#$%&()*+,-./:;=?@[]^_{|}~";

// A new password fills the password field.
inline constexpr std::size_t kNewPasswordLength = kPasswordWidth;

// A new password of kNewPasswordLength characters, drawn uniformly from those over the four
// classes that hold each class at least once, with the kernel's random source (getrandom).
// Throws ERandomSourceFailed.
std::string NewPassword();

}  // namespace kf
