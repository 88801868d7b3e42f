#pragma once

#include <string>

#include "kf/message_box.h"

namespace kf {

inline constexpr int kMsgNoSpace = 1001;
inline constexpr int kMsgFilesMissing = 1002;
inline constexpr int kMsgInstalled = 1003;
inline constexpr int kMsgFailed = 1004;
// Names the file or folder in place of %s.
inline constexpr int kMsgNotYoursAlone = 1005;
// Names the folder others can change in place of %s.
inline constexpr int kMsgUnsafeFolder = 1006;

// Shows one of setup's messages with its caption and buttons, value in place of its %s; an
// unknown one shows as empty.
MsgResult ShowSetupMessage(int id, const std::string& value = {});

}  // namespace kf
