#pragma once

#include <functional>
#include <string>

namespace kf {

enum class MsgIcon { None, Error, Warning, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    std::string text;  // exact text, line breaks as CR LF
    std::string caption;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    bool defaultNo = false;  // No, not Yes, is the default button of a Yes/No box
};

// A modal message box; an empty caption means the application's title. Closing the box
// without a button counts as Cancel (or No when there is no Cancel, Ok for a lone OK).
MsgResult MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok,
                     const std::string& caption = {});

// The same for a request spelled out in full.
MsgResult MessageBox(MessageBoxRequest request);

// Tests read and answer the boxes instead of a person; an empty handler restores the
// real box.
using MessageBoxHandler = std::function<MsgResult(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace kf
