// The script-set update check that runs inside every connection.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kf/dates.h"
#include "kf/file_copy.h"
#include "kf/file_replacement.h"
#include "kf/script_set_names.h"
#include "kf/settings_store.h"
#include "kf/string_scrambler.h"
#include "kf/unit1.h"
#include "kf/update_source.h"
#include "kf/update_texts.h"

namespace kf {
namespace {

constexpr const char* kNetfarerKey = "Software\\Morvale\\Netfarer\\";
constexpr const char* kLastAct = "LastAct";
constexpr long kDueDays = 30;
constexpr std::size_t kVersionCodeLength = 3;
constexpr const char* kDataIdx = "data.idx";
constexpr const char* kDataOld = "data.old";
// The login pages are small. An archive may claim any size for an entry, and the decoder
// makes that many bytes even from a few of data, so a claim past this refuses it unread; a
// download past it is refused before it fills the memory.
constexpr std::int64_t kMaxArchiveContents = std::int64_t{64} << 20;
// A version code and a minisign signature take a line or four.
constexpr std::int64_t kMaxVersionText = 4096;
constexpr std::int64_t kMaxSignature = 4096;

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
    UpdateBusy(TForm1& form, bool& closeRequested) : form_(form), closeRequested_(closeRequested) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        deadline_.setSingleShot(true);
        // A coarse timer may end a minute some seconds early.
        deadline_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline_, &QTimer::timeout, this, [this] { Stop(); });
    }
    ~UpdateBusy() override {
        qApp->removeEventFilter(this);
        form_.bajando->hide();
        form_.baja.Body().Clear();
        QApplication::restoreOverrideCursor();
    }
    UpdateBusy(const UpdateBusy&) = delete;
    UpdateBusy& operator=(const UpdateBusy&) = delete;

    // Shows the panel, painted before the first fetch blocks, and starts the deadline.
    void Start() {
        qApp->installEventFilter(this);
        form_.bajando->show();
        form_.bajando->raise();
        form_.repaint();
        endsAt_ = std::chrono::steady_clock::now() + form_.UpdateDeadline;
        deadline_.start(form_.UpdateDeadline);
    }

    // Fetches one file of at most `limit` bytes into the body; throws when the check was
    // stopped, before or during the fetch.
    TMemoryStream& Fetch(const std::string& url, std::int64_t limit) {
        TagHTTP& http = form_.baja;
        CheckRunning();
        http.SetURL(url);
        http.Body().Clear();
        http.SetMaxBodySize(limit);
        http.Get();
        CheckRunning();
        return http.Body();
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
                if (watched == &form_ || watched == form_.windowHandle()) {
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
        form_.baja.Cancel();
    }

    TForm1& form_;
    bool& closeRequested_;
    QTimer deadline_;
    std::chrono::steady_clock::time_point endsAt_ = std::chrono::steady_clock::time_point::max();
    bool stopped_ = false;
};

// An archive the program can start and connect with: it lists, holds only plain file names
// that are none of the program's own, holds the template, and every entry expands, within a
// sane size, with a right checksum.
bool UsableArchive(TCompress& compress, const std::string& file) {
    TEntryList entries;
    compress.ListArchive(file, entries);
    std::int64_t contents = 0;
    for (const auto& entry : entries) {
        if (!IsScriptSetEntryName(entry.text)) return false;
        contents += entry.info ? std::max<std::int32_t>(entry.info->ExpandedSize, 0) : 0;
    }
    if (contents > kMaxArchiveContents) return false;
    const std::string templ = DESencripta(kStoredTemplateEntry);
    bool hasTemplate = false;
    for (const auto& entry : entries) {
        TMemoryStream data;
        compress.ExpandEntryToStream(file, data, entry.text);
        hasTemplate = hasTemplate || entry.text == templ;
    }
    return hasTemplate;
}

// The downloaded archive replaces "data.idx", keeping its permissions, only once it is
// complete and usable.
bool InstallArchive(TCompress& compress, const std::vector<std::uint8_t>& bytes) {
    FileReplacement archive(kDataIdx);
    if (archive.Error() != 0) throw EFCreateError(kDataIdx);
    {
        TFileStream file(archive.TempName(), FileMode::Create);
        file.WriteAll(bytes.data(), bytes.size());
    }
    if (!UsableArchive(compress, archive.TempName())) return false;
    if (archive.Commit() != 0) throw EFCreateError(kDataIdx);
    return true;
}

// The backup holds every password: private when it is made.
void BackUpTable() {
    FileReplacement backup(kDataOld, 0600);
    if (backup.Error() != 0) throw EFCreateError(kDataOld);
    CopyFile("data.dbf", backup.TempName());
    if (backup.Commit() != 0) throw EFCreateError(kDataOld);
}

}  // namespace

void TForm1::SetUpBaja() {
    baja.SetDefaultPort(80);
    baja.SetTimeOut(20);
    try {
        baja.SetWinsockLoaded(true);
    } catch (const Exception&) {
        // Every fetch then fails, and the update check with it, silently.
    }
    UpdateBase = UpdateBaseFromEnvironment();
    UpdateKey = UpdateKeyFromEnvironment();
}

bool TForm1::actualizado() {
    UpdateBusy busy(*this, closeRequested_);
    try {
        // A failed check waits for the next run rather than delaying every connection.
        if (updateFailed_) return true;
        if (!VersionCode.empty() && nottime()) return true;
        updateFailed_ = true;
        busy.Start();
        const TextLines reply = SplitLines(
            busy.Fetch(UpdateAddress(kStoredVersionURL, UpdateBase), kMaxVersionText).Text());
        if (!reply.empty()) {
            if (reply.front() == VersionCode) {
                grabaversion();
                updateFailed_ = false;
                return true;
            }
            // Any other length is an error text, not a version code.
            if (reply.front().size() != kVersionCodeLength) return true;
        }
        const std::string archiveURL = UpdateAddress(kStoredArchiveURL, UpdateBase);
        const std::vector<std::uint8_t> archive =
            busy.Fetch(archiveURL, kMaxArchiveContents).Bytes();
        const std::string signature =
            busy.Fetch(SignatureAddress(archiveURL), kMaxSignature).Text();
        if (!UpdateKey) return true;
        UpdateKey->Verify(archive, signature);
        if (!InstallArchive(Compress1, archive)) return true;
        grabaversion();
        updateFailed_ = false;
        BackUpTable();
    } catch (const std::exception&) {
        // The connection goes on with the archive in hand.
    }
    return true;
}

bool TForm1::nottime() {
    const std::string text = readRegKey(kNetfarerKey, kLastAct);
    if (text.empty()) {
        grabaversion();
        return true;
    }
    const auto last = DateLib::Parse(text);
    if (!last) return false;
    return std::labs(DateLib::DaysBetween(*last, DateLib::Today())) < kDueDays;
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
