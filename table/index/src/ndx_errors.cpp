#include "kf/ndx_errors.h"

namespace kf {

EIndexKeyLengthError::EIndexKeyLengthError()
    : EIndexError(266, "Incorrect key length: Must be 1 to 100.") {}

EIndexFileError::EIndexFileError(const std::string& fileName)
    : EIndexError(221, "File not open" + fileName) {}

EIndexIoError::EIndexIoError(int code, const std::string& fileName)
    : EIndexError(code, "File:  " + fileName) {}

EIndexCorrupt::EIndexCorrupt(const std::string& fileName, const std::string& detail)
    : EIndexError(222, fileName + " is not a valid index file (" + detail + ")") {}

EIndexDiskFull::EIndexDiskFull(unsigned long long freeKb, unsigned long long neededKb)
    : EIndexError(227, "Not enough disk space for the index: " + std::to_string(freeKb) +
                           " KB free, " + std::to_string(neededKb) + " KB needed") {}

}  // namespace kf
