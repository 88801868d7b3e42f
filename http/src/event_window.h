#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace kf {

enum class NoteKind { HostLookup, ServiceLookup, SocketEvent };

// Socket events, as bits.
enum SocketEvent : int { kEventRead = 1, kEventWrite = 2, kEventConnect = 16, kEventClose = 32 };

struct LookupTicket;

// What the platform reports into the event loop.
struct Notification {
    explicit Notification(NoteKind k, std::uint16_t e = 0, int ev = 0)
        : kind(k), error(e), event(ev) {}

    NoteKind kind;
    std::uint16_t error;
    int event;
    std::shared_ptr<LookupTicket> ticket;  // the lookup that reports
    std::uint32_t address = 0;             // host lookup: IPv4, network order
    std::uint16_t port = 0;                // service lookup: host order
};

// The component's hidden receiver: takes posted notifications and watches one socket.
class EventWindow : public QObject {
  public:
    using Handler = std::function<void(const Notification&)>;

    explicit EventWindow(Handler handler);
    ~EventWindow() override;

    // Thread-safe: queues a notification for the event loop.
    void Post(Notification note);

    void Watch(int fd, std::function<void()> onReadable, std::function<void()> onWritable);
    void Unwatch();
    // Each arm reports readiness once; level-triggered notifiers would otherwise spin.
    void ArmRead();
    void ArmWrite();

  protected:
    bool event(QEvent* e) override;

  private:
    Handler handler_;
    std::unique_ptr<QSocketNotifier> read_;
    std::unique_ptr<QSocketNotifier> write_;
};

}  // namespace kf
