#pragma once

#include <cstdint>

namespace kf {

// The program's one random generator: a single 32-bit seed shared by the whole process.
// The scramblers set the seed themselves at the start of every call.
class Random {
public:
    static std::uint32_t seed;

    // Steps the seed (seed * 134775813 + 1) and returns a value from 0 to n - 1.
    static std::uint32_t Below(std::uint32_t n) {
        seed = seed * 134775813u + 1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed) * n) >> 32);
    }
};

}  // namespace kf
