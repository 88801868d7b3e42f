#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPushButton>

#include "kf/message_box.h"
#include "kf/setup_dialog.h"
#include "kf/setup_hooks.h"
#include "kf/setup_payload.h"
#include "message_box_recorder.h"
#include "temp_dir.h"

namespace kf::test {

struct StartedProgram {
    std::string program;
    std::vector<std::string> arguments;
    std::string workingFolder;
    bool operator==(const StartedProgram&) const = default;
};

// A private home with XDG folders, a setup folder with a fake payload, and the desktop
// services answered by the test.
class SetupFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("HOME", Dir("home").c_str(), 1);
        setenv("XDG_DATA_HOME", Dir("home/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", Dir("home/config").c_str(), 1);
        std::filesystem::create_directories(Dir("setup"));
        for (const auto& [name, bytes] : payload_) WriteFileBytes(Dir("setup") + name, bytes);
        WriteFileBytes(Dir("setup") + "setup.exe", "setup program");
        messages_.AnswerWith([this](const MessageBoxRequest& request) {
            return request.buttons == MsgButtons::YesNo ? answer_ : MsgResult::Ok;
        });
    }

    // A folder under the test's root, ending with "/".
    std::string Dir(const std::string& relative) const {
        return (root_.path() / relative).string() + "/";
    }
    std::string SetupFolder() const { return Dir("setup"); }
    std::string Group() const { return Dir("home/data") + "applications/Keyfarer"; }

    SetupHooks Hooks() {
        SetupHooks hooks;
        hooks.startProgram = [this](const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::string& folder) {
            started_.push_back({program, arguments, folder});
        };
        hooks.browseFolder = [this](const std::string& title, const std::string& selection) {
            browseRequests_.emplace_back(title, selection);
            return browseAnswer_;
        };
        hooks.freeSpace = [this](const std::string& folder) {
            spaceQueries_.push_back(folder);
            return freeSpace_;
        };
        return hooks;
    }

    std::unique_ptr<SetupDialog> ShowDialog(const std::vector<std::string>& payload) {
        auto dialog = std::make_unique<SetupDialog>(SetupFolder(), payload,
                                                    Dir("home/data") + "Keyfarer", Hooks());
        dialog->show();
        return dialog;
    }

    // Installs into the folder by typing it and pressing Install.
    void Install(SetupDialog& dialog, const std::string& target) {
        dialog.folderEdit()->setText(QString::fromStdString(target));
        dialog.installButton()->click();
    }

    std::vector<std::string> FixedAndScripts() const {
        return {"keyfarer.exe",  "uninst.exe",   "data.idx",     "help.hlp", "keyfarer.png",
                "loginhost.exe", "keyfarer.crx", "keyfarer.xpi", "a.sub",    "b.sub"};
    }

    TempDir root_;
    std::vector<std::pair<std::string, std::string>> payload_ = {
        {"keyfarer.exe", std::string(20000, 'k') + "end"},
        {"uninst.exe", "uninstaller"},
        {"data.idx", std::string(8192, 'i')},
        {"help.hlp", "help"},
        {"keyfarer.png", ReadFileBytes(KF_SOURCE_DIR "/data/keyfarer.png")},
        {"loginhost.exe", "login host"},
        {"keyfarer.crx", "extension package"},
        {"keyfarer.xpi", "extension archive"},
        {"a.sub", "<form>a</form>"},
        {"b.sub", "<form>b</form>"}};
    MessageBoxRecorder messages_;
    MsgResult answer_ = MsgResult::No;
    std::vector<StartedProgram> started_;
    std::vector<std::pair<std::string, std::string>> browseRequests_;
    std::optional<std::string> browseAnswer_;
    std::vector<std::string> spaceQueries_;
    std::int64_t freeSpace_ = 50'000'000;
};

inline const char* kInstalledText =
    "The installation was successful!\r\nA shortcut was created on the Start menu. Do you "
    "want to start the program now?";

}  // namespace kf::test
