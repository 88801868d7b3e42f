#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kf/exception.h"

namespace kf {

// A file larger than its reader takes.
class EFileTooLarge : public Exception {
  public:
    explicit EFileTooLarge(const std::string& fileName);
};

// The bytes of a regular file; throws EFOpenError when it is none or cannot be read (a pipe
// or a device is never waited on), EFileTooLarge when it holds more than `limit` bytes.
std::string ReadRegularFile(const std::string& fileName, std::size_t limit);

// Writes the bytes as the whole file, which is the user's alone (mode 0600) before the first
// byte goes in, whatever the umask and whatever mode a file of that name had. A link, a
// pipe, a device or another user's file is not written. Throws EFCreateError; a file left
// half written is removed.
void WritePrivateFile(const std::string& fileName, std::string_view bytes);

}  // namespace kf
