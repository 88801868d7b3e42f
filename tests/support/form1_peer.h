#pragma once

#include "kf/unit1.h"

namespace kf {

// The tests' way into the main window besides its controls, which they find by their names:
// the program-wide state it lends to the editor, and the update check's HTTP component.
class TForm1Peer {
  public:
    static TProgramState& State(TForm1& form) { return form.State; }
    static const TagHTTP& Http(const TForm1& form) { return form.baja; }
};

}  // namespace kf
