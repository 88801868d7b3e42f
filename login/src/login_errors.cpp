#include "kf/login_errors.h"

#include <string>

#include "kf/login_frame.h"

namespace kf {

ELoginFrameTooLong::ELoginFrameTooLong()
    : ELoginMessage("A message is longer than " + std::to_string(kMaxLoginMessage) + " bytes") {}

ELoginFrameCut::ELoginFrameCut() : ELoginMessage("A message ends before its length") {}

ELoginNotJson::ELoginNotJson() : ELoginMessage("A message is not a JSON object in UTF-8") {}

ELoginUnknownType::ELoginUnknownType() : ELoginMessage("A message is of an unknown type") {}

ELoginBadField::ELoginBadField()
    : ELoginMessage("A message lacks a field, has one too many or one of the wrong kind") {}

}  // namespace kf
