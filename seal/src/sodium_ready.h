#pragma once

namespace kf::seal {

// libsodium set up once for the process; throws std::runtime_error when it cannot be.
void SodiumReady();

}  // namespace kf::seal
