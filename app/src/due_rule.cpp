/*
 * An account is due when its days text is all digits, at least 4, and three quarters of it in
 * whole quarters (10 gives 6) have passed since its date.
 */
#include "kf/due_rule.h"

#include "kf/plain_text.h"

namespace kf {

bool IsDue(std::string_view days, std::string_view date, Date today) {
    const std::string d = TrimControl(days);
    const std::string when = TrimControl(date);
    if (d.empty() || when.size() < 6) return false;
    const auto last = DateLib::Parse(when);
    if (!last) return false;
    long n = 0;
    for (char c : d) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 4) return false;
    return DateLib::DaysBetween(*last, today) >= (n / 4) * 3;
}

}  // namespace kf
