#pragma once

#include <string_view>

#include "kf/dates.h"

namespace kf {

// An account is due for a visit when its service closes unused accounts after `days` days
// (decimal digits, at least 4) and three quarters of that time, (days div 4) * 3 whole days,
// have passed since `date`, its last connection.
bool IsDue(std::string_view days, std::string_view date, Date today);

}  // namespace kf
