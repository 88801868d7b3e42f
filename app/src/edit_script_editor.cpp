#include "edit_script_editor.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <optional>

#include "kf/message_box.h"
#include "kf/shell.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

constexpr int kDesktopAnswerMs = 3000;

// Runs a desktop query or launcher to its end; its output, or nothing when it could not be
// run or failed.
std::optional<QByteArray> RunToEnd(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return std::nullopt;
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(kDesktopAnswerMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The desktop file of the default plain-text application, e.g. "org.gnome.TextEditor.desktop";
// empty when the desktop cannot tell.
QString DefaultTextApplication() {
    const std::optional<QByteArray> answer =
        RunToEnd("xdg-mime", {"query", "default", "text/plain"});
    return answer ? QString::fromLocal8Bit(answer->trimmed()) : QString();
}

bool StartTextEditor(const std::string& path) {
    if (const char* visual = std::getenv("VISUAL"); visual && *visual)
        return StartProgram(std::string(visual) + " \"" + path + "\"");
    // The launcher returns once the application has started.
    const QString application = DefaultTextApplication();
    return !application.isEmpty() &&
           RunToEnd("gtk-launch", {application, QString::fromLocal8Bit(path.c_str())});
}

}  // namespace

void OpenInTextEditor(const std::string& file) {
    const std::string path = QDir::current()
                                 .absoluteFilePath(QString::fromLocal8Bit(file.c_str()))
                                 .toLocal8Bit()
                                 .toStdString();
    if (StartTextEditor(path)) return;
    MessageBox("No text editor could be started to open \"" +
                   ToWindows1252(QString::fromLocal8Bit(file.c_str())) +
                   "\". Set the environment variable VISUAL to the command of your text editor, "
                   "or choose a default application for plain text in the desktop's settings.",
               MsgIcon::Error);
}

}  // namespace kf
