#include "kf/running_program.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include "kf/temp_folder.h"

namespace kf {
namespace {

constexpr int kAnswerMs = 2000;
const QByteArray kShow = "show\n";

// One socket per list: the folder's path, hashed, names it. The sockets have a folder of
// their own in the private folder, whose loose files a new run clears away.
QString SocketPath(const std::string& folder) {
    const QString canonical = QDir(QString::fromStdString(folder)).canonicalPath();
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const std::string sockets = PrivateTempFolder() + "sockets";
    ::mkdir(sockets.c_str(), S_IRWXU);
    return QString::fromStdString(sockets) + "/show-" + QString::fromLatin1(hash);
}

}  // namespace

TRunningProgram::TRunningProgram(const std::string& folder, QWidget& window)
    : QObject(&window), window_(window), server_(new QLocalServer(this)) {
    try {
        const QString path = SocketPath(folder);
        QLocalServer::removeServer(path);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        server_->listen(path);
    } catch (const Exception&) {
        // Without its private folder a second start just says that this one runs.
        return;
    }
    QObject::connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith(kShow)) Show();
                peer->disconnectFromServer();
            });
        }
    });
}

// The window the person works in: the editor or a message over the main window when one is
// open.
void TRunningProgram::Show() {
    QWidget* front = QApplication::activeModalWidget();
    if (!front) front = &window_;
    front->showNormal();
    front->raise();
    front->activateWindow();
}

bool AskRunningProgramToShow(const std::string& folder) {
    QLocalSocket socket;
    try {
        socket.connectToServer(SocketPath(folder));
    } catch (const Exception&) {
        return false;
    }
    if (!socket.waitForConnected(kAnswerMs)) return false;
    socket.write(kShow);
    return socket.waitForBytesWritten(kAnswerMs);
}

}  // namespace kf
