#include "kf/classic_font.h"

namespace kf {

QStringList ClassicSansSerifFamilies() {
    return {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial"};
}

}  // namespace kf
