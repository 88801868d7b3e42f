#include <QApplication>

#include "kf/keyfarer.h"
#include "kf/process_guard.h"

int main(int argc, char** argv) {
    kf::HardenProcess();
    QApplication app(argc, argv);
    return kf::RunKeyfarer();
}
