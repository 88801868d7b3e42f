#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kf {

// Standard alphabet, padded with "=" to a multiple of four characters.
std::string Base64Encode(std::string_view bytes);

// Nothing when the text holds a character outside the alphabet or bad padding.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace kf
