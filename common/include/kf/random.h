#pragma once

#include <cstdint>

namespace kf {

// The program's one random generator: a single 32-bit seed shared by the whole process.
// The scramblers set the seed themselves at the start of every call.
class Random {
  public:
    static std::uint32_t seed;

    // Steps the seed (seed * 134775813 + 1) and returns a value from 0 to n - 1.
    static std::uint32_t Below(std::uint32_t n) { return Draw(seed, n); }

    // The same step on a caller's copy of the seed, for loops that keep it in a register.
    static std::uint32_t Draw(std::uint32_t& state, std::uint32_t n) {
        state = state * 134775813u + 1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state) * n) >> 32);
    }

    // The state after `steps` steps from `state`, without taking them one by one.
    static std::uint32_t Advance(std::uint32_t state, std::uint64_t steps) {
        std::uint32_t mul = 134775813u, add = 1u;  // one step: state * mul + add
        std::uint32_t allMul = 1u, allAdd = 0u;
        for (; steps != 0; steps >>= 1) {
            if (steps & 1) {
                allMul *= mul;
                allAdd = allAdd * mul + add;
            }
            add *= mul + 1u;  // the step taken twice
            mul *= mul;
        }
        return state * allMul + allAdd;
    }
};

}  // namespace kf
