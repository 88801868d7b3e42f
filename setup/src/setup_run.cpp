#include "kf/setup_run.h"

#include <exception>
#include <filesystem>

#include "kf/message_box.h"
#include "kf/setup_dialog.h"
#include "kf/setup_folders.h"
#include "kf/setup_payload.h"

namespace kf {

void RunSetup(const std::string& folder, const SetupHooks& hooks) {
    std::vector<std::string> payload = PayloadFiles(folder);
    try {
        SetupDialog dialog(folder, payload, DefaultInstallFolder(), hooks);
        dialog.exec();
    } catch (const std::exception&) {
        MessageBox("Can't start the program", MsgIcon::None, MsgButtons::Ok, "Error");
    }
    ExitCleanup(folder, payload, hooks);
}

void ExitCleanup(const std::string& folder, const std::vector<std::string>& payload,
                 const SetupHooks& hooks) {
    std::error_code ec;
    for (std::size_t i = 0; i < payload.size(); ++i)
        if (i != kUninstallerEntry) std::filesystem::remove(folder + payload[i], ec);
    hooks.startProgram(folder + payload[kUninstallerEntry], {"setup.exe"}, folder);
}

}  // namespace kf
