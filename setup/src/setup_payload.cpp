#include "kf/setup_payload.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kf {
namespace {

bool IsScript(const std::string& name) {
    static const std::string suffix = ".sub";
    if (name.size() <= suffix.size()) return false;
    // Script names match regardless of letter case, as on the system the scripts come from.
    return std::equal(suffix.rbegin(), suffix.rend(), name.rbegin(), [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

bool IsPayloadName(const std::string& name) {
    for (const char* fixed : kFixedPayload)
        if (name == fixed) return true;
    return IsScript(name) && name.find('/') == std::string::npos;
}

std::vector<std::string> PayloadFiles(const std::string& folder) {
    std::vector<std::string> files(std::begin(kFixedPayload), std::end(kFixedPayload));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (IsScript(name) && entry.is_regular_file(ec)) files.push_back(name);
    }
    return files;
}

}  // namespace kf
