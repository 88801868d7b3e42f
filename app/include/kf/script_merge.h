#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kf/plain_text.h"

namespace kf {

// The connection page template's version code: the characters after its marker.
inline constexpr std::size_t kVersionCodeLength = 3;

// &, <, >, " and ' as character references, so a value stays one attribute value.
std::string HtmlEscape(std::string_view value);

// Puts the account into one script line: the first "<username>" becomes the user name and
// the first "<password>" the password, both HTML-escaped; an empty value leaves its
// placeholder as it is.
std::string SubstituteLine(const std::string& line, const std::string& user,
                           const std::string& pass);

// Merges the script into the template at the first line holding "###": that line keeps the
// text before the marker, the script's lines follow, then a line with the text after the
// three-character version code. Returns the version code; empty (and the template unchanged)
// when no line holds the marker.
std::string MergeScript(TextLines& page, const TextLines& script);

// The version code MergeScript would give for this template, leaving it as it is.
std::string TemplateVersionCode(const TextLines& page);

}  // namespace kf
