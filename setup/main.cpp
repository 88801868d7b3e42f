#include <QApplication>
#include <QDir>
#include <cstdio>

#include "kf/product_icon.h"
#include "kf/program_dir.h"
#include "kf/setup_hooks.h"
#include "kf/setup_run.h"

// setup.exe: installs Keyfarer from its own folder.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(kf::ProductIcon());
    std::string folder = kf::ProgramDir();
    if (!QDir::setCurrent(QString::fromStdString(folder))) {
        std::fprintf(stderr, "setup: cannot change to the folder %s\n", folder.c_str());
        return 1;
    }
    kf::RunSetup(folder, kf::DesktopSetupHooks());
    return 0;
}
