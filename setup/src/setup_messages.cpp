#include "kf/setup_messages.h"

#include <array>

#include "kf/exception.h"

namespace kf {
namespace {

struct SetupMessage {
    int id;
    const char* text;
    const char* caption;
    MsgButtons buttons;
};

constexpr std::array<SetupMessage, 6> kMessages = {{
    {kMsgNoSpace, "The selected drive hasn''t enough free space to install the program!", "Warning",
     MsgButtons::Ok},
    {kMsgFilesMissing, "Some file(s) are missing. The installation is aborted!", "Warning",
     MsgButtons::Ok},
    {kMsgInstalled,
     "The installation was successful!\r\nA shortcut was created on the Start menu. Do you "
     "want to start the program now?",
     "Confirmation", MsgButtons::YesNo},
    {kMsgFailed, "The installation failed!", "Error", MsgButtons::Ok},
    {kMsgNotYoursAlone,
     "Setup cannot make %s yours alone: it is a link, belongs to another user, or its "
     "permissions cannot be changed. The installation is aborted!",
     "Error", MsgButtons::Ok},
    {kMsgUnsafeFolder,
     "Other users can change the folder %s: it is writable by them, belongs to one of them, or "
     "is a link. Setup puts nothing below it. The installation is aborted!",
     "Error", MsgButtons::Ok},
}};

const SetupMessage* Find(int id) {
    for (const auto& message : kMessages)
        if (message.id == id) return &message;
    return nullptr;
}

}  // namespace

MsgResult ShowSetupMessage(int id, const std::string& value) {
    const SetupMessage* message = Find(id);
    if (!message) return MessageBox("", MsgIcon::None, MsgButtons::Ok, "");
    return MessageBox(FormatMessage(message->text, value), MsgIcon::None, message->buttons,
                      message->caption);
}

}  // namespace kf
