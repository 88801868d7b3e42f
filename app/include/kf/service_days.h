#pragma once

#include <string>
#include <string_view>

namespace kf {

// The days value a new account of the service gets: "60" for "hotmail" in any letter case,
// whose unused accounts close after 60 days; empty, which leaves days alone, for any other.
std::string ServiceDays(std::string_view service);

}  // namespace kf
