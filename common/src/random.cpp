#include "kf/random.h"

namespace kf {

std::uint32_t Random::seed = 0;

}  // namespace kf
