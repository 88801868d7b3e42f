#include "kf/setup_hooks.h"

#include <QFileDialog>
#include <QProcess>
#include <QStringList>

#include "kf/disk_space.h"
#include "kf/setup_folders.h"

namespace kf {
namespace {

void StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder) {
    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    QProcess::startDetached(QString::fromStdString(program), list,
                            QString::fromStdString(workingFolder));
}

// The proposed folder usually does not exist yet: the browser opens on the nearest one that
// does, so that accepting it at once picks a real folder.
std::optional<std::string> BrowseFolder(const std::string& title, const std::string& selection) {
    const std::string start = NearestExistingFolder(selection);
    QString folder = QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title),
                                                       QString::fromStdString(start));
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

}  // namespace

SetupHooks DesktopSetupHooks() {
    return {StartDetached, BrowseFolder, FreeDiskSpace};
}

}  // namespace kf
