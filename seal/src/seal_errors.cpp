#include "kf/seal_errors.h"

namespace kf {

ENotSealedList::ENotSealedList(const std::string& fileName)
    : Exception(fileName + " is not a sealed account list.") {}

ESealedListVersion::ESealedListVersion(const std::string& fileName, unsigned version)
    : Exception(fileName + " was sealed by a later version of Keyfarer (format " +
                std::to_string(version) + "), which this one cannot read.") {}

ESealedListDamaged::ESealedListDamaged(const std::string& fileName, const std::string& what)
    : Exception(fileName + " is damaged: " + what + ".") {}

ESealedListParameters::ESealedListParameters(const std::string& fileName, std::uint32_t memoryKiB,
                                             std::uint32_t passes)
    : Exception(fileName + " asks for a key derivation of " + std::to_string(memoryKiB) +
                " KiB and " + std::to_string(passes) +
                " passes, outside what this program derives.") {}

EWrongAccessPassword::EWrongAccessPassword()
    : Exception("The password is not the access password of the account list.") {}

ESealKeyNotMade::ESealKeyNotMade()
    : Exception("There is not enough memory to derive the key of the access password.") {}

}  // namespace kf
