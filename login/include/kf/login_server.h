#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "kf/file_id.h"
#include "kf/unique_fd.h"

class QSocketNotifier;

namespace kf {

class TLoginGate;

// The program's end of the login socket: each connection of the same user brings one
// request, which the gate answers or not; a connection of another user, one that breaks the
// protocol or one that takes too long is closed without an answer.
class TLoginServer : public QObject {
  public:
    explicit TLoginServer(TLoginGate& gate, QObject* parent = nullptr);
    ~TLoginServer() override;

    // Listens at path, replacing a socket that no program listens on any more. False when a
    // running program listens there, or the path cannot hold a socket.
    bool Listen(const std::string& path);

    // Called for every request of the protocol's form from a process of the user's, whatever
    // the gate answers: the extension is there.
    void SetHeard(std::function<void()> heard) { heard_ = std::move(heard); }

  private:
    void Accept();

    TLoginGate& gate_;
    std::string path_;
    FileId socket_;  // the socket made, so that only it is removed
    std::optional<UniqueFd> listener_;
    QSocketNotifier* notifier_ = nullptr;
    int connections_ = 0;
    std::function<void()> heard_;
};

}  // namespace kf
