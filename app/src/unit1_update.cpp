// The main window's part of the script-set update check that runs inside every connection.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdint>

#include "kf/dates.h"
#include "kf/list_keeper.h"
#include "kf/program_files.h"
#include "kf/settings_store.h"
#include "kf/unit1.h"
#include "kf/update_check.h"
#include "kf/update_rules.h"

namespace kf {
namespace {

constexpr const char* kNetfarerKey = "Software\\Morvale\\Netfarer\\";
constexpr const char* kLastAct = "LastAct";

// The check was ended by its deadline, Escape or a close request.
class EUpdateStopped : public Exception {
  public:
    EUpdateStopped() : Exception("The update check was stopped") {}
};

// The hourglass for the whole check. While it fetches, the panel shows and the window keeps
// painting; Escape and a close request end the fetch at once, as does the check's deadline,
// and other input waits, so that no second connection starts under the running one. All of
// it goes away on every path.
class UpdateBusy : public QObject {
  public:
    UpdateBusy(QWidget& window, QWidget& panel, TagHTTP& http, bool& closeRequested)
        : window_(window), panel_(panel), http_(http), closeRequested_(closeRequested) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        deadline_.setSingleShot(true);
        // A coarse timer may end a minute some seconds early.
        deadline_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline_, &QTimer::timeout, this, [this] { Stop(); });
    }
    ~UpdateBusy() override {
        qApp->removeEventFilter(this);
        panel_.hide();
        http_.Body().Clear();
        QApplication::restoreOverrideCursor();
    }
    UpdateBusy(const UpdateBusy&) = delete;
    UpdateBusy& operator=(const UpdateBusy&) = delete;

    // Shows the panel, painted before the first fetch blocks, and starts the deadline.
    void Start(std::chrono::milliseconds deadline) {
        qApp->installEventFilter(this);
        panel_.show();
        panel_.raise();
        window_.repaint();
        endsAt_ = std::chrono::steady_clock::now() + deadline;
        deadline_.start(deadline);
    }

    // Fetches one file of at most `limit` bytes into the body; throws when the check was
    // stopped, before or during the fetch.
    TMemoryStream& Fetch(const std::string& url, std::int64_t limit) {
        CheckRunning();
        http_.SetURL(url);
        http_.Body().Clear();
        http_.SetMaxBodySize(limit);
        http_.Get();
        CheckRunning();
        return http_.Body();
    }

    // Throws when the check was stopped or is past its deadline.
    void CheckRunning() const {
        if (stopped_ || std::chrono::steady_clock::now() >= endsAt_) throw EUpdateStopped();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) Stop();
                return true;
            case QEvent::Close:
                // The window closes once the check has ended, not under it. The request comes
                // to the platform's window first.
                if (watched == &window_ || watched == window_.windowHandle()) {
                    closeRequested_ = true;
                    Stop();
                }
                event->ignore();
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::Wheel:
                return true;
            default:
                return false;
        }
    }

  private:
    void Stop() {
        if (stopped_) return;
        stopped_ = true;
        http_.Cancel();
    }

    QWidget& window_;
    QWidget& panel_;
    TagHTTP& http_;
    bool& closeRequested_;
    QTimer deadline_;
    std::chrono::steady_clock::time_point endsAt_ = std::chrono::steady_clock::time_point::max();
    bool stopped_ = false;
};

}  // namespace

void TForm1::SetUpBaja() {
    baja.SetDefaultPort(80);
    baja.SetTimeOut(20);
    try {
        baja.SetWinsockLoaded(true);
    } catch (const Exception&) {
        // Every fetch then fails, and the update check with it, silently.
    }
}

bool TForm1::actualizado() {
    UpdateBusy busy(*this, *bajando, baja, closeRequested_);
    try {
        // A failed check waits for the next run rather than delaying every connection.
        if (updateFailed_) return true;
        if (!State.VersionCode.empty() && nottime()) return true;
        updateFailed_ = true;
        busy.Start(update_.Deadline);
        const TUpdateOutcome outcome =
            FetchScriptSet(State, update_, Compress1,
                           [&busy](const std::string& url, std::int64_t limit) -> TMemoryStream& {
                               return busy.Fetch(url, limit);
                           });
        if (outcome == TUpdateOutcome::NoAnswer) return true;
        grabaversion();
        updateFailed_ = false;
        if (outcome == TUpdateOutcome::Installed)
            BackUpTable(State.Keeper ? State.Keeper->DiskFile() : kTableFileName);
    } catch (const std::exception&) {
        // The connection goes on with the archive in hand.
    }
    return true;
}

bool TForm1::nottime() {
    const std::string last = readRegKey(kNetfarerKey, kLastAct);
    // The first connection starts the count of days.
    if (last.empty()) grabaversion();
    return !UpdateDue(State.VersionCode, last, DateLib::Today());
}

void TForm1::grabaversion() {
    writeRegKey(kNetfarerKey, kLastAct, DateLib::Format(DateLib::Today()));
}

std::string TForm1::readRegKey(const std::string& key, const std::string& name) {
    return ReadRegValue(RegRoot::LocalMachine, key, name).value_or("");
}

void TForm1::writeRegKey(const std::string& key, const std::string& name,
                         const std::string& value) {
    // A store that cannot be written is ignored: the check then runs by the template alone.
    WriteRegValue(RegRoot::LocalMachine, key, name, value);
}

}  // namespace kf
