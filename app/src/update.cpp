// The script-set update check that runs inside every connection.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "kf/dates.h"
#include "kf/file_copy.h"
#include "kf/settings_store.h"
#include "kf/string_scrambler.h"
#include "kf/unit1.h"
#include "kf/update_files.h"
#include "kf/update_source.h"
#include "kf/update_texts.h"

namespace kf {
namespace {

constexpr const char* kNetfarerKey = "Software\\Morvale\\Netfarer\\";
constexpr const char* kLastAct = "LastAct";
constexpr long kDueDays = 30;
constexpr std::size_t kVersionCodeLength = 3;
constexpr const char* kDataIdx = "data.idx";
// The login pages are small. An archive may claim any size for an entry, and the decoder
// makes that many bytes even from a few of data, so a claim past this refuses it unread.
constexpr std::int64_t kMaxArchiveContents = std::int64_t{64} << 20;

// While a fetch runs the window keeps painting, but a click, a key or a close request could
// start a second connection or close the window under the running one: those wait.
class InputBlocker : public QObject {
  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::Wheel:
                return true;
            case QEvent::Close:
                event->ignore();
                return true;
            default:
                return false;
        }
    }
};

// The hourglass for the whole check; the panel and the input hold while fetching. Both go
// away on every path.
class UpdateBusy {
  public:
    explicit UpdateBusy(TForm1& form) : form_(form) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~UpdateBusy() {
        qApp->removeEventFilter(&blocker_);
        form_.bajando->hide();
        form_.baja.Body().Clear();
        QApplication::restoreOverrideCursor();
    }
    UpdateBusy(const UpdateBusy&) = delete;
    UpdateBusy& operator=(const UpdateBusy&) = delete;

    // Shown and painted before the fetch blocks.
    void ShowPanel() {
        qApp->installEventFilter(&blocker_);
        form_.bajando->show();
        form_.bajando->raise();
        form_.repaint();
    }

  private:
    TForm1& form_;
    InputBlocker blocker_;
};

// An archive the program can start and connect with: it lists, holds the template, and
// every entry expands, within a sane size, with a right checksum.
bool UsableArchive(TCompress& compress, const std::string& file) {
    TEntryList entries;
    compress.ListArchive(file, entries);
    std::int64_t contents = 0;
    for (const auto& entry : entries)
        contents += entry.info ? std::max<std::int32_t>(entry.info->ExpandedSize, 0) : 0;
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

// The downloaded archive replaces "data.idx" only once it is complete and usable.
bool InstallArchive(TCompress& compress, TMemoryStream& body) {
    TReplacement archive(kDataIdx);
    {
        TFileStream file(archive.TempName(), FileMode::Create);
        file.WriteAll(body.Bytes().data(), body.Bytes().size());
    }
    if (!UsableArchive(compress, archive.TempName())) return false;
    archive.Commit();
    return true;
}

void BackUpTable() {
    TReplacement backup("data.old");
    CopyFile("data.dbf", backup.TempName());
    backup.Commit();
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
}

bool TForm1::actualizado() {
    UpdateBusy busy(*this);
    try {
        if (!VersionCode.empty() && nottime()) return true;
        baja.SetURL(UpdateAddress(kStoredVersionURL, UpdateBase));
        busy.ShowPanel();
        baja.Get();
        const TextLines reply = SplitLines(baja.Body().Text());
        if (!reply.empty()) {
            if (reply.front() == VersionCode) {
                grabaversion();
                return true;
            }
            // Any other length is an error text, not a version code: check again next time.
            if (reply.front().size() != kVersionCodeLength) return true;
        }
        baja.SetURL(UpdateAddress(kStoredArchiveURL, UpdateBase));
        baja.Body().Clear();
        baja.Get();
        if (!InstallArchive(Compress1, baja.Body())) return true;
        grabaversion();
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
