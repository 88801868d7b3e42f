// kfsetupscreenshot FOLDER: draws the setup dialog halfway through an install as
// FOLDER/setup-dialog.png, on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise
// (on an X server with a window manager the picture shows the frame). Everything it
// installs goes to a temporary folder that is removed again.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kf/message_box.h"
#include "kf/setup_dialog.h"
#include "kf/setup_folders.h"
#include "kf/setup_payload.h"
#include "window_picture.h"

namespace {

constexpr int kScripts = 10;

void WriteFile(const std::string& path, std::size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// A setup folder with the fixed files and a few scripts.
std::string MakeSetupFolder(const QTemporaryDir& dir) {
    std::string folder = dir.filePath("dist").toStdString() + "/";
    std::filesystem::create_directories(folder);
    for (const char* name : kf::kFixedPayload) WriteFile(folder + name, 100000);
    for (int i = 1; i <= kScripts; ++i)
        WriteFile(folder + "service" + std::to_string(i) + ".sub", 500);
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kfsetupscreenshot FOLDER\n");
        return 2;
    }
    // A home of its own: the default folder shown is the one a fresh account gets.
    QTemporaryDir dir(QDir::tempPath() + "/home-XXXXXX");
    const std::string home = dir.path().toStdString();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    QApplication app(argc, argv);
    kf::SetMessageBoxHandler([](const kf::MessageBoxRequest&) { return kf::MsgResult::No; });

    std::string source = MakeSetupFolder(dir);
    std::vector<std::string> payload = kf::PayloadFiles(source);
    kf::SetupHooks hooks;
    hooks.startProgram = [](const std::string&, const std::vector<std::string>&,
                            const std::string&) {};
    hooks.freeSpace = [](const std::string&) { return std::int64_t{-1}; };
    kf::SetupDialog dialog(source, payload, kf::DefaultInstallFolder(), hooks);
    dialog.show();

    // The copy lets one event through per file: the picture is taken halfway.
    const std::string file = std::string(argv[1]) + "/setup-dialog.png";
    bool saved = false;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks != static_cast<int>(payload.size()) / 2 + 1) return;
        saved = kf::WindowPicture(dialog).save(QString::fromStdString(file));
    });
    timer.start(0);
    dialog.installButton()->click();
    if (!saved) {
        std::fprintf(stderr, "kfsetupscreenshot: cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("%s\n", file.c_str());
    return 0;
}
