#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kf {

// The value of a header line in a response's lines, with continuations joined and
// encoded words decoded (except for Content-Type and X-UIDL); empty when absent.
std::string HeaderValue(const std::vector<std::string>& lines, std::string name);

// Decodes the MIME encoded words (Base64 and quoted-printable forms) of a header value.
std::string DecodeEncodedWords(std::string_view value);

}  // namespace kf
