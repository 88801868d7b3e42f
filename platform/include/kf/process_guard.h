#pragma once

namespace kf {

// Turns core dumps off and marks the process not dumpable: it holds passwords.
void HardenProcess();

}  // namespace kf
