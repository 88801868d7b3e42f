/*
 * Sets up the account table's fields and the dbf engine's hooks. Tdmod opens misdatos exclusively,
 * with no index, and lists seven fields: six character fields sized by account_fields constants
 * and an eight-character date. InstallEngineHooks routes the engine's message boxes to MessageBox
 * and makes an engine error show the code's description, remove the run folder and halt.
 */
#include "kf/unit2.h"

#include <string>

#include "kf/account_fields.h"
#include "kf/message_box.h"
#include "kf/run_folder.h"

namespace kf {
namespace {

// A character field's line of the field list: "name, C, width, 0".
std::string CharacterField(const char* name, std::size_t width) {
    // With a width of 10, CharacterField("pw", 10) gives "pw, C, 10, 0".
    return std::string(name) + ", C, " + std::to_string(width) + ", 0";
}

}  // namespace

Tdmod::Tdmod() : misdatos("misdatos") {
    misdatos.SetExclusive(true);
    misdatos.SetAutoFixRecCount(true);
    misdatos.SetCreateIndex(TCreateIndexType::ciNever);
    misdatos.SetDbfFields(
        {CharacterField("username", kUserNameWidth), CharacterField("password", kPasswordWidth),
         CharacterField("service", kServiceWidth), "date, D, 8, 0",
         CharacterField("pw", kAccessPasswordWidth), CharacterField("days", kDaysWidth),
         CharacterField("notes", kNotesWidth)});
}

void InstallEngineHooks() {
    dbf::SetMessageBoxHook(
        [](const std::string& title, const std::string& text, dbf::MessageButtons buttons) {
            // Only OkCancel becomes a question with two buttons; any other request shows a
            // single-button error box, and the hook returns true only when Ok is chosen.
            const bool two = buttons == dbf::MessageButtons::OkCancel;
            return MessageBox(text, two ? MsgIcon::Question : MsgIcon::Error,
                              two ? MsgButtons::OkCancel : MsgButtons::Ok, title) == MsgResult::Ok;
        });
    dbf::SetErrorHandler([](int code, const std::string& text) {
        dbf::ShowMessageBox("Program halted.", text + "\r\n" + dbf::CodeDescription(code));
        // The run folder is removed before Halt, which ends the program.
        RemoveRunFolder();
        dbf::Halt(code);
    });
}

}  // namespace kf
