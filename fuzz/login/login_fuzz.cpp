// Feeds arbitrary bytes to the login host's reader as they would come from the browser or
// the program, in pieces of the sizes the input's first byte picks: the framing and then the
// strict JSON reading. A message that is read must write back to itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kf/login_errors.h"
#include "kf/login_frame.h"
#include "kf/login_message.h"

namespace {

void CheckRequest(std::string_view json) {
    try {
        const std::string written = kf::LoginRequestJson(kf::ParseLoginRequest(json));
        if (kf::LoginRequestJson(kf::ParseLoginRequest(written)) != written) std::abort();
    } catch (const kf::ELoginMessage&) {
    }
}

void CheckFill(std::string_view json) {
    try {
        const std::string written = kf::LoginFillJson(kf::ParseLoginFill(json));
        if (kf::LoginFillJson(kf::ParseLoginFill(written)) != written) std::abort();
    } catch (const kf::ELoginMessage&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    kf::TLoginFrameReader reader;
    try {
        bool whole = false;
        while (!bytes.empty() && !whole) {
            whole = reader.Feed(bytes.substr(0, piece));
            bytes.remove_prefix(std::min(piece, bytes.size()));
        }
        if (!whole) return 0;
    } catch (const kf::ELoginFrameTooLong&) {
        return 0;
    }
    if (reader.Message().size() > kf::kMaxLoginMessage) std::abort();
    CheckRequest(reader.Message());
    CheckFill(reader.Message());
    return 0;
}
