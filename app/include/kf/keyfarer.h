#pragma once

namespace kf {

// The program: data module, main window and message loop. Returns the exit code; 0 also
// when start-up ends the program after its message.
int RunKeyfarer();

}  // namespace kf
