#include "edit_script_editor.h"

#include <QDir>
#include <QProcess>
#include <cstdlib>

#include "kf/shell.h"

namespace kf {
namespace {

// The desktop file of the default plain-text application, e.g. "org.gnome.TextEditor.desktop";
// empty when the desktop cannot tell.
std::string DefaultTextApplication() {
    QProcess query;
    query.start("xdg-mime", {"query", "default", "text/plain"});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished();
        return {};
    }
    return query.readAllStandardOutput().trimmed().toStdString();
}

}  // namespace

void OpenInTextEditor(const std::string& file) {
    const std::string path = QDir::current()
                                 .absoluteFilePath(QString::fromLocal8Bit(file.c_str()))
                                 .toLocal8Bit()
                                 .toStdString();
    const std::string quoted = "\"" + path + "\"";
    if (const char* visual = std::getenv("VISUAL"); visual && *visual) {
        StartProgram(std::string(visual) + " " + quoted);
        return;
    }
    const std::string application = DefaultTextApplication();
    if (application.empty() || !StartProgram("gtk-launch " + application + " " + quoted))
        ShellOpen(path);
}

}  // namespace kf
