#pragma once

#include "kf/dbf.h"

namespace kf {

// The data module: the account table for the whole run.
class Tdmod {
  public:
    Tdmod();

    TTzDbf misdatos;
};

// Engine errors show their "Program halted." box through the program's message boxes and
// remove the run's files, the page with the password among them, before the process ends.
void InstallEngineHooks();

}  // namespace kf
