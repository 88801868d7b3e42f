#pragma once

#include "kf/exception.h"

namespace kf {

// A message between the browser, the login host and the program that breaks the protocol.
// The texts never quote the message: it may hold an account.
class ELoginMessage : public Exception {
  public:
    using Exception::Exception;
};

class ELoginFrameTooLong : public ELoginMessage {
  public:
    ELoginFrameTooLong();
};

class ELoginFrameCut : public ELoginMessage {
  public:
    ELoginFrameCut();
};

class ELoginNotJson : public ELoginMessage {
  public:
    ELoginNotJson();
};

class ELoginUnknownType : public ELoginMessage {
  public:
    ELoginUnknownType();
};

class ELoginBadField : public ELoginMessage {
  public:
    ELoginBadField();
};

}  // namespace kf
