#include "kf/exception.h"

namespace kf {

std::string FormatMessage(const std::string& pattern, const std::string& value) {
    std::string out = pattern;
    if (auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

EFOpenError::EFOpenError(const std::string& fileName)
    : Exception(FormatMessage("Cannot open file %s", fileName)) {}

EFCreateError::EFCreateError(const std::string& fileName)
    : Exception(FormatMessage("Cannot create file %s", fileName)) {}

}  // namespace kf
