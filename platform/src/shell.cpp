#include "kf/shell.h"

#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace kf {
namespace {

ShellOpenHandler& Handler() {
    static ShellOpenHandler handler;
    return handler;
}

StartProgramHandler& StartHandler() {
    static StartProgramHandler handler;
    return handler;
}

QString AsUrl(const std::string& target) {
    QString text = QString::fromLocal8Bit(target.c_str());
    if (text.startsWith('/')) return QUrl::fromLocalFile(text).toString();
    return text;
}

}  // namespace

// xdg-open is what the desktop services run on X11; calling it directly also works on the
// offscreen platform, which has no desktop services of its own.
void ShellOpen(const std::string& target) {
    if (Handler()) return Handler()(target);
    QProcess::startDetached("xdg-open", {AsUrl(target)});
}

bool StartProgram(const std::string& commandLine) {
    if (StartHandler()) return StartHandler()(commandLine);
    QStringList parts = QProcess::splitCommand(QString::fromLocal8Bit(commandLine.c_str()));
    if (parts.isEmpty()) return false;
    QString program = parts.takeFirst();
    return QProcess::startDetached(program, parts);
}

void SetShellOpenHandler(ShellOpenHandler handler) {
    Handler() = std::move(handler);
}

void SetStartProgramHandler(StartProgramHandler handler) {
    StartHandler() = std::move(handler);
}

}  // namespace kf
