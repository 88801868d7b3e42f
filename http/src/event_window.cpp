/*
 * Bridges the socket code to the Qt event loop. Post wraps a Notification in a custom event that
 * reaches the handler on the loop's thread. Watch creates one read and one write notifier on a
 * descriptor, each disabled until armed. A notifier that fires disables itself before calling its
 * callback, so each ArmRead or ArmWrite yields at most one callback.
 */
#include "event_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

namespace kf {
namespace {

QEvent::Type NotificationType() {
    // Registered once per process on first use; every NotificationEvent and the type check in
    // event share this number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class NotificationEvent : public QEvent {
  public:
    explicit NotificationEvent(Notification note)
        : QEvent(NotificationType()), note_(std::move(note)) {}
    const Notification& note() const { return note_; }

  private:
    Notification note_;
};

std::unique_ptr<QSocketNotifier> MakeNotifier(int fd, QSocketNotifier::Type type,
                                              std::function<void()> onReady) {
    auto notifier = std::make_unique<QSocketNotifier>(fd, type);
    // Starts disabled, so no callback arrives before the owner arms it.
    notifier->setEnabled(false);
    QSocketNotifier* raw = notifier.get();
    QObject::connect(raw, &QSocketNotifier::activated, raw, [raw, onReady = std::move(onReady)] {
        // Disabled before the callback runs, so the callback may rearm it.
        raw->setEnabled(false);
        onReady();
    });
    return notifier;
}

}  // namespace

EventWindow::EventWindow(Handler handler) : handler_(std::move(handler)) {}

EventWindow::~EventWindow() = default;

void EventWindow::Post(Notification note) {
    QCoreApplication::postEvent(this, new NotificationEvent(std::move(note)));
}

void EventWindow::Watch(int fd, std::function<void()> onReadable,
                        std::function<void()> onWritable) {
    read_ = MakeNotifier(fd, QSocketNotifier::Read, std::move(onReadable));
    write_ = MakeNotifier(fd, QSocketNotifier::Write, std::move(onWritable));
}

void EventWindow::Unwatch() {
    read_.reset();
    write_.reset();
}

void EventWindow::ArmRead() {
    if (read_) read_->setEnabled(true);
}

void EventWindow::ArmWrite() {
    if (write_) write_->setEnabled(true);
}

bool EventWindow::event(QEvent* e) {
    if (e->type() != NotificationType()) return QObject::event(e);
    // The type check above makes the cast valid; the notification is passed by reference and lives
    // as long as the event.
    handler_(static_cast<NotificationEvent*>(e)->note());
    return true;
}

}  // namespace kf
