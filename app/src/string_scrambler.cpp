#include "kf/string_scrambler.h"

#include "kf/random.h"

namespace kf {
namespace {

constexpr std::uint32_t kTextSeed = 0x3C91D5A7;
constexpr std::uint32_t kSpread = 99;

}  // namespace

std::string DESencripta(std::string_view text) {
    Random::seed = kTextSeed;
    std::string plain;
    plain.reserve(text.size());
    for (char c : text) {
        int v = static_cast<unsigned char>(c) - static_cast<int>(Random::Below(kSpread));
        if (v < 1) v += 255;
        plain += static_cast<char>(v);
    }
    return plain;
}

}  // namespace kf
