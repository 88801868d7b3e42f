#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kf::kfarc {

// A command line that doesn't fit the usage.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Invocation {
    std::string command;  // list, extract, create or cat; empty with --help alone
    bool help = false;
    std::string method = "LH5";
    std::int32_t key = 0;
    bool allowRooted = false;
    std::vector<std::string> operands;
};

// Options come before the operands; "--" ends them.
Invocation ParseCommandLine(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace kf::kfarc
