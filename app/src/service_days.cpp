#include "kf/service_days.h"

#include <algorithm>
#include <cctype>

namespace kf {

std::string ServiceDays(std::string_view service) {
    std::string lower(service);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "hotmail" ? "60" : "";
}

}  // namespace kf
