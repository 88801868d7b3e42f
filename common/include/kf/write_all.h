#pragma once

#include <cstddef>

namespace kf {

// Writes every byte to the descriptor, again after an interrupted or partial write; false
// when a write fails (a full disk, a file size limit, an I/O error).
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace kf
