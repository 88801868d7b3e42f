#pragma once

#include <cstdint>
#include <string>

#include "kf/exception.h"

namespace kf {

// Failures of the socket layer and the HTTP component.
class ESocketError : public Exception {
  public:
    using Exception::Exception;
};

class ETimedOutError : public Exception {
  public:
    using Exception::Exception;
};

class ECanceledError : public Exception {
  public:
    using Exception::Exception;
};

class EWinsockDLLError : public Exception {
  public:
    using Exception::Exception;
};

// Codes of the component's own messages; platform codes are 10004 to 11004.
enum MessageCode : std::uint16_t {
    kMsgTimedOut = 57000,
    kMsgCanceled = 57001,
    kMsgServerRequired = 57002,
    kMsgInvalidVersion = 57003,
    kMsgResolveError = 57004,
    kMsgServiceRequired = 57005,
    kMsgProxyPortRequired = 57006,
    kMsgInvalidUrl = 57007,
    kMsgNotConnected = 57008,
    kMsgFunctionNotFound = 57010,
    kMsgNotLoaded = 57011,
    kMsgNotFound = 57012,
    kMsgBodyTooLarge = 57013,
    kMsgLineTooLong = 57014,
    kMsgTooManyHeaders = 57015,
    kMsgBodyIncomplete = 57016,
};

// The text stored for a code, or "Error #" and the code when none is stored.
std::string SocketErrorText(std::uint16_t code);

}  // namespace kf
