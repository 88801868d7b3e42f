#pragma once

#include <exception>
#include <string>

namespace kf {

// Base of every named failure of the program: a fixed English message.
class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

  private:
    std::string message_;
};

// Replaces the first "%s" of a message pattern with a value.
std::string FormatMessage(const std::string& pattern, const std::string& value);

class EFOpenError : public Exception {
  public:
    explicit EFOpenError(const std::string& fileName);
};

class EFCreateError : public Exception {
  public:
    explicit EFCreateError(const std::string& fileName);
};

}  // namespace kf
