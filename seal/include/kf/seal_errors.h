#pragma once

#include <cstdint>
#include <string>

#include "kf/exception.h"

namespace kf {

// A sealed list's file is another kind of file.
class ENotSealedList : public Exception {
  public:
    explicit ENotSealedList(const std::string& fileName);
};

// Sealed by a later version of the program, in a format this one does not read.
class ESealedListVersion : public Exception {
  public:
    ESealedListVersion(const std::string& fileName, unsigned version);
};

// Cut short, longer than its header says, or not the bytes its checksum was made of.
class ESealedListDamaged : public Exception {
  public:
    ESealedListDamaged(const std::string& fileName, const std::string& what);
};

// Asks for a key derivation outside what this program does: refused before deriving.
class ESealedListParameters : public Exception {
  public:
    ESealedListParameters(const std::string& fileName, std::uint32_t memoryKiB,
                          std::uint32_t passes);
};

// The checksum holds but the password's key does not open the list.
class EWrongAccessPassword : public Exception {
  public:
    EWrongAccessPassword();
};

// The key derivation could not have its memory.
class ESealKeyNotMade : public Exception {
  public:
    ESealKeyNotMade();
};

}  // namespace kf
