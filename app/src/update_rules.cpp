#include "kf/update_rules.h"

#include <cstdlib>

#include "kf/plain_text.h"
#include "kf/script_merge.h"

namespace kf {
namespace {

constexpr long kDueDays = 30;

}  // namespace

bool UpdateDue(const std::string& versionCode, const std::string& lastCheck, Date today) {
    if (versionCode.empty()) return true;
    if (lastCheck.empty()) return false;
    const auto last = DateLib::Parse(lastCheck);
    if (!last) return true;
    return std::labs(DateLib::DaysBetween(*last, today)) >= kDueDays;
}

TAnnouncement ReadVersionReply(const std::string& text, const std::string& installed) {
    const TextLines lines = SplitLines(text);
    if (lines.empty()) return {TVersionReply::Download, {}};
    const std::string& code = lines.front();
    if (code == installed) return {TVersionReply::Current, code};
    if (code.size() != kVersionCodeLength) return {TVersionReply::Refused, code};
    return {TVersionReply::Download, code};
}

bool ArchiveAccepted(const std::string& code, const std::string& announced,
                     const std::string& installed) {
    return code == announced && (installed.empty() || code > installed);
}

}  // namespace kf
