#include "kf/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace kf {
namespace {

struct CopyState {
    std::chrono::milliseconds clearingTime{10000};
    // The clipboard deletes the data once anything else is put there.
    QPointer<QMimeData> copied;
    QPointer<QTimer> timer;
};

CopyState& State() {
    static CopyState state;
    return state;
}

QTimer& ClearingTimer() {
    CopyState& state = State();
    if (!state.timer) {
        state.timer = new QTimer(QCoreApplication::instance());
        state.timer->setSingleShot(true);
        QObject::connect(state.timer, &QTimer::timeout, [] { ClearCopiedText(); });
    }
    return *state.timer;
}

}  // namespace

void CopyWithClearing(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData("x-kde-passwordManagerHint", "secret");
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    State().copied = data;
    ClearingTimer().start(State().clearingTime);
}

void ClearCopiedText() {
    CopyState& state = State();
    if (state.timer) state.timer->stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (state.copied && clipboard->mimeData(QClipboard::Clipboard) == state.copied)
        clipboard->clear(QClipboard::Clipboard);
    state.copied = nullptr;
}

void SetClipboardClearingTime(std::chrono::milliseconds time) {
    State().clearingTime = time;
}

}  // namespace kf
