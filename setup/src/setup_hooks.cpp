#include "kf/setup_hooks.h"

#include <QFileDialog>
#include <QProcess>
#include <QStringList>

#include "kf/disk_space.h"

namespace kf {
namespace {

void StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder) {
    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    QProcess::startDetached(QString::fromStdString(program), list,
                            QString::fromStdString(workingFolder));
}

std::optional<std::string> BrowseFolder(const std::string& title, const std::string& selection) {
    QString folder = QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title),
                                                       QString::fromStdString(selection));
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

}  // namespace

SetupHooks DesktopSetupHooks() {
    return {StartDetached, BrowseFolder, FreeDiskSpace};
}

}  // namespace kf
