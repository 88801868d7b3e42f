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

// Writes the bytes as the whole file, which is the user's alone (mode 0600) whatever the umask
// and whatever a file of that name allowed. They are written beside it and renamed over it,
// so a failure leaves an existing file as it was. Throws EFCreateError.
void WritePrivateFile(const std::string& fileName, std::string_view bytes);

}  // namespace kf
