#pragma once

#include <string>

#include "kf/ndx_errors.h"

namespace kf::keyexpr {

// Parser failures carry the engine's "internal error" code, as no other code fits.
inline constexpr int kParseErrorCode = 254;

inline EKeyExpressionError ParseError(std::size_t position, const std::string& what) {
    return EKeyExpressionError(kParseErrorCode, "Key expression error at position " +
                                                    std::to_string(position) + ": " + what);
}

}  // namespace kf::keyexpr
