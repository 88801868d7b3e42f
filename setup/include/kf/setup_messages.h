#pragma once

#include "kf/message_box.h"

namespace kf {

inline constexpr int kMsgNoSpace = 1001;
inline constexpr int kMsgFilesMissing = 1002;
inline constexpr int kMsgInstalled = 1003;
inline constexpr int kMsgFailed = 1004;

// Shows one of setup's messages with its caption and buttons; an unknown one shows as empty.
MsgResult ShowSetupMessage(int id);

}  // namespace kf
