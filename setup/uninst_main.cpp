#include <QApplication>
#include <chrono>
#include <cstring>

#include "kf/product_icon.h"
#include "kf/program_dir.h"
#include "kf/uninstaller.h"

// uninst.exe: with "setup.exe", tidies setup's folder once setup has ended; without
// arguments, removes the installation it belongs to.
int main(int argc, char** argv) {
    std::string folder = kf::ProgramDir();
    if (argc > 1 && std::strcmp(argv[1], "setup.exe") == 0) {
        kf::RemoveSetupFiles(folder, std::chrono::seconds(10));
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setWindowIcon(kf::ProductIcon());
    return kf::Uninstall(folder) ? 0 : 1;
}
