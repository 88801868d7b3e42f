#include "kf/unit2.h"

#include "kf/message_box.h"
#include "kf/run_folder.h"

namespace kf {

Tdmod::Tdmod() : misdatos("misdatos") {
    misdatos.SetExclusive(true);
    misdatos.SetAutoFixRecCount(true);
    misdatos.SetCreateIndex(TCreateIndexType::ciNever);
    misdatos.SetDbfFields({"username, C, 30, 0", "password, C, 20, 0", "service, C, 30, 0",
                           "date, D, 8, 0", "pw, C, 20, 0", "days, C, 3, 0", "notes, C, 200, 0"});
}

void InstallEngineHooks() {
    dbf::SetMessageBoxHook(
        [](const std::string& title, const std::string& text, dbf::MessageButtons buttons) {
            const bool two = buttons == dbf::MessageButtons::OkCancel;
            return MessageBox(text, two ? MsgIcon::Question : MsgIcon::Error,
                              two ? MsgButtons::OkCancel : MsgButtons::Ok, title) == MsgResult::Ok;
        });
    dbf::SetErrorHandler([](int code, const std::string& text) {
        dbf::ShowMessageBox("Program halted.", text + "\r\n" + dbf::CodeDescription(code));
        RemoveRunFolder();
        dbf::Halt(code);
    });
}

}  // namespace kf
