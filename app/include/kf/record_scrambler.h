#pragma once

#include <cstddef>
#include <cstdint>

namespace kf {

// The routines the table engine calls on every record's data bytes (everything but the
// deletion flag): byte k of every record is shifted by the same k-th draw below 42.
void EncryptProc(std::uint8_t* buffer, std::size_t count);
void DecryptProc(std::uint8_t* buffer, std::size_t count);

}  // namespace kf
