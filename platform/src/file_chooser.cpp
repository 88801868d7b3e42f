#include "kf/file_chooser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace kf {
namespace {

FileChooserHandler& Handler() {
    static FileChooserHandler handler;
    return handler;
}

}  // namespace

std::optional<std::string> ChooseFile(const FileChooserRequest& request) {
    if (Handler()) return Handler()(request);
    const QString title = QString::fromStdString(request.title);
    const QString filter = QString::fromStdString(request.filter);
    QWidget* parent = QApplication::activeWindow();
    const QString file =
        request.choice == FileChoice::Open
            ? QFileDialog::getOpenFileName(parent, title, {}, filter)
            : QFileDialog::getSaveFileName(
                  parent, title, QDir::home().filePath(QString::fromStdString(request.suggested)),
                  filter);
    if (file.isEmpty()) return std::nullopt;
    return QFile::encodeName(file).toStdString();
}

void SetFileChooserHandler(FileChooserHandler handler) {
    Handler() = std::move(handler);
}

}  // namespace kf
