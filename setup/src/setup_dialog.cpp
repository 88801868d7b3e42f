#include "kf/setup_dialog.h"

#include <sys/stat.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <cmath>
#include <filesystem>

#include "kf/browser_files.h"
#include "kf/classic_font.h"
#include "kf/exception.h"
#include "kf/file_copy.h"
#include "kf/file_id.h"
#include "kf/file_replacement.h"
#include "kf/product_icon.h"
#include "kf/safe_folder.h"
#include "kf/setup_folders.h"
#include "kf/setup_messages.h"
#include "kf/setup_payload.h"
#include "kf/shortcut.h"
#include "kf/wait_cursor.h"

namespace kf {
namespace {

constexpr std::int64_t kRequiredSpace = 1000000;
constexpr int kBarLeft = 101;
constexpr double kBarWidth = 229.0;

// Copying the payload onto itself would empty every file.
class EInstallIntoSource : public Exception {
  public:
    explicit EInstallIntoSource(const std::string& folder)
        : Exception(FormatMessage("Cannot install into the folder of setup %s", folder)) {}
};

// Dialog units of the classic 8-point dialog font: 6 × 13 pixels per 4 × 8 units.
QRect Units(int x, int y, int width, int height) {
    auto horizontal = [](int v) { return (v * 6 + 2) / 4; };
    auto vertical = [](int v) { return (v * 13 + 4) / 8; };
    return {horizontal(x), vertical(y), horizontal(width), vertical(height)};
}

// The classic dialog font, or a face of the same width where it is not installed.
QFont DialogFont() {
    QFont font("MS Sans Serif", 8);
    font.setFamilies(ClassicSansSerifFamilies());
    return font;
}

// Bold "Times New Roman", or the face with its metrics where it is not installed.
QFont TitleFont(int pixelSize) {
    QFont font("Times New Roman");
    font.setFamilies({"Times New Roman", "Liberation Serif"});
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// The title at its size when it fits on one line, else at the largest size that does: the
// title box is too narrow for the title at 22 points, and a second line would be cut off.
QFont FittingTitleFont(const QLabel* title, int pixelSize) {
    QFont font = TitleFont(pixelSize);
    while (font.pixelSize() > 1 &&
           QFontMetrics(font).horizontalAdvance(title->text()) > title->contentsRect().width())
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

// The source's permissions, execute included, less the write permission of group and
// others: what setup installs only the user may change.
mode_t InstalledMode(const std::string& source) {
    struct stat st {};
    const mode_t mode = ::stat(source.c_str(), &st) == 0 ? st.st_mode & 0777 : 0644;
    return mode & ~(S_IWGRP | S_IWOTH);
}

// The file takes the place of whatever was there, a link or another user's file included,
// whole or not at all: a copy cut off by a full disk is not left to pass for the program.
void InstallFile(const TSafeFolder& folder, const std::string& source, const std::string& name) {
    FileReplacement file = folder.Replace(name, InstalledMode(source));
    if (file.Error() != 0) throw EFCreateError(file.Target());
    CopyFileInto(source, file.Fd(), file.Target());
    if (file.Commit() != 0) throw EFCreateError(file.Target());
}

// Whether the open folder is the named one.
bool IsFolder(const TSafeFolder& folder, const std::string& path) {
    const auto opened = FileIdOf(folder.Fd());
    return opened && opened == FileIdOf(path);
}

}  // namespace

SetupDialog::SetupDialog(std::string sourceFolder, std::vector<std::string> payload,
                         const std::string& defaultFolder, SetupHooks hooks)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      sourceFolder_(std::move(sourceFolder)),
      payload_(std::move(payload)),
      browseSelection_(defaultFolder),
      hooks_(std::move(hooks)) {
    setObjectName("DIALOG_1");
    setWindowTitle("Setup of Morvale Keyfarer");
    setFont(DialogFont());
    setFixedSize(Units(0, 0, 287, 110).size());
    createItems();
    setWindowIcon(ProductIcon());
    folder_->setText(QString::fromStdString(defaultFolder));
    title_->setText("Setup of Morvale Keyfarer 1.0");
    centreOnScreen();
    install_->setFocus();
    title_->setFont(FittingTitleFont(title_, 22 * logicalDpiY() / 72));
}

void SetupDialog::createItems() {
    title_ = new QLabel("Text", this);
    title_->setObjectName("123");
    // From beside the icon to the right edge of Browse, so the title can stay large.
    title_->setGeometry(Units(42, 9, 235, 27));
    title_->setAlignment(Qt::AlignRight | Qt::AlignTop);

    auto* icon = new QLabel(this);
    icon->setObjectName("XID");
    icon->setGeometry(QRect(Units(18, 10, 18, 20).topLeft(), QSize(32, 32)));
    icon->setPixmap(ProductIcon().pixmap(32, 32));

    auto* label = new QLabel("Default &Path:", this);
    label->setObjectName("100");
    label->setGeometry(Units(15, 44, 44, 8));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    folder_ = new QLineEdit(this);
    folder_->setObjectName("101");
    folder_->setGeometry(Units(61, 43, 169, 11));
    label->setBuddy(folder_);

    browse_ = new QPushButton("&Browse", this);
    browse_->setObjectName("1");
    browse_->setGeometry(Units(237, 41, 40, 14));
    exit_ = new QPushButton("E&xit", this);
    exit_->setObjectName("3");
    exit_->setGeometry(Units(95, 69, 40, 14));
    install_ = new QPushButton("&Install", this);
    install_->setObjectName("2");
    install_->setGeometry(Units(151, 69, 40, 14));
    install_->setDefault(true);

    connect(browse_, &QPushButton::clicked, this, &SetupDialog::browseForFolder);
    connect(exit_, &QPushButton::clicked, this, [this] { done(kExitResult); });
    connect(install_, &QPushButton::clicked, this, &SetupDialog::install);
}

void SetupDialog::centreOnScreen() {
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
}

void SetupDialog::browseForFolder() {
    std::optional<std::string> chosen = hooks_.browseFolder("Browsing", browseSelection_);
    if (!chosen) return;
    browseSelection_ = WithSeparator(*chosen) + "Keyfarer";
    folder_->setText(QString::fromStdString(browseSelection_));
}

void SetupDialog::install() {
    try {
        runInstall();
    } catch (const ENotYoursAlone& e) {
        ShowSetupMessage(kMsgNotYoursAlone, e.path());
    } catch (const EUnsafeFolder& e) {
        ShowSetupMessage(kMsgUnsafeFolder, e.folder());
    } catch (...) {
        ShowSetupMessage(kMsgFailed);
    }
}

void SetupDialog::runInstall() {
    if (!payloadPresent()) {
        ShowSetupMessage(kMsgFilesMissing);
        return;
    }
    std::string target = targetFolder();
    std::int64_t free = hooks_.freeSpace(target);
    if (free > 0 && free < kRequiredSpace) {
        ShowSetupMessage(kMsgNoSpace);
        return;
    }
    // A folder that another user could change, or one above it, would let them change the
    // program, what the menu starts or what the browsers start: all are refused before
    // anything is copied, and the files go in through the folder that was checked.
    TSafeFolder::Check(StartMenuFolder() + kGroupSuffix);
    CheckBrowserFolders();
    const TSafeFolder folder = TSafeFolder::Open(WithSeparator(target));
    if (IsFolder(folder, sourceFolder_)) throw EInstallIntoSource(folder.Path());
    barVisible_ = true;
    copyPayload(folder);
    WriteBrowserFiles(folder.Path());
    for (const auto& shortcut : kShortcuts)
        CreateShortcut(folder, shortcut, kGroupSuffix, payload_);
    barVisible_ = false;
    update();
    if (ShowSetupMessage(kMsgInstalled) == MsgResult::Yes)
        hooks_.startProgram(folder.Path() + payload_.front(), {}, folder.Path());
    done(kExitResult);
}

bool SetupDialog::payloadPresent() const {
    std::error_code ec;
    for (const auto& name : payload_)
        if (!std::filesystem::exists(sourceFolder_ + name, ec)) return false;
    return true;
}

std::string SetupDialog::targetFolder() const {
    std::string text = folder_->text().toStdString();
    // A relative folder is taken from setup's folder, the current folder of setup.
    return text.starts_with('/') ? text : sourceFolder_ + text;
}

void SetupDialog::copyPayload(const TSafeFolder& folder) {
    TWaitCursor busy;
    double step = kBarWidth / static_cast<double>(payload_.size());
    for (std::size_t k = 1; k <= payload_.size(); ++k) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const std::string& name = payload_[k - 1];
        InstallFile(folder, sourceFolder_ + name, name);
        barRight_ = static_cast<int>(std::lround(kBarLeft + step * static_cast<double>(k)));
        update(QRect(0, 0, 500, 500));
    }
    repaint();
}

void SetupDialog::paintEvent(QPaintEvent*) {
    if (!barVisible_) return;
    QPainter painter(this);
    paintBar(painter);
}

// Frame from (99, 151) to (331, 169) and navy fill from x = 100 to the right edge, between
// y = 152 and 168; right and bottom coordinates are exclusive.
void SetupDialog::paintBar(QPainter& painter) const {
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(99, 151, 331 - 99 - 1, 169 - 151 - 1));
    painter.fillRect(QRect(100, 152, barRight_ - 100, 168 - 152), QColor(0, 0, 128));
}

}  // namespace kf
