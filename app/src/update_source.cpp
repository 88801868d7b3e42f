#include "kf/update_source.h"

#include <cstdlib>

#include "kf/plain_text.h"
#include "kf/string_scrambler.h"

namespace kf {
namespace {

bool IsHttpAddress(std::string_view text) {
    constexpr std::string_view kScheme = "http://";
    if (text.size() <= kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if ((text[i] | 0x20) != kScheme[i]) return false;
    return true;
}

}  // namespace

std::string UpdateBaseFromEnvironment() {
    const char* value = std::getenv(kUpdateBaseVariable);
    if (!value || !IsHttpAddress(value)) return {};
    std::string base = value;
    if (base.back() != '/') base += '/';
    return base;
}

std::optional<MinisignKey> UpdateKeyFromEnvironment() {
    const char* value = std::getenv(kUpdateKeyVariable);
    const std::string given = TrimControl(value ? value : "");
    if (given.empty()) return BuiltInUpdateKey();
    try {
        return MinisignKey::FromBase64(given);
    } catch (const EMalformedPublicKey&) {
        return std::nullopt;
    }
}

TUpdateSettings UpdateSettingsFromEnvironment() {
    return {UpdateBaseFromEnvironment(), UpdateKeyFromEnvironment()};
}

MinisignKey BuiltInUpdateKey() {
    return MinisignKey::FromBase64(KF_UPDATE_KEY);
}

std::string UpdateAddress(std::string_view stored, const std::string& base) {
    const std::string plain = DESencripta(stored);
    if (base.empty()) return plain;
    return base + plain.substr(plain.rfind('/') + 1);
}

std::string SignatureAddress(const std::string& address) {
    return address + ".minisig";
}

}  // namespace kf
