#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kf::test {

// Polls until done() holds or the patience runs out; whether it held.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace kf::test
