// kfscreenshots FOLDER: draws the main window with a few accounts (one due for a visit, so
// painted yellow, and selected) and its grid's right-click menu, the password dialog, the
// account editor with a deleted account, with its service menu open, with the tooltip of a
// password too long for its column and with the summary of an import, and the welcome panel
// of a first start, as PNG files. On Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise; on an X server with a window manager the pictures show the
// windows' frames.
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "command_pictures.h"
#include "kf/application_title.h"
#include "kf/dates.h"
#include "kf/edit.h"
#include "kf/message_box.h"
#include "kf/pasw.h"
#include "kf/product_icon.h"
#include "kf/program_dir.h"
#include "kf/record_scrambler.h"
#include "kf/toolbar_button.h"
#include "kf/tz_grid.h"
#include "kf/unit1.h"
#include "kf/unit2.h"
#include "window_picture.h"

namespace {

namespace fs = std::filesystem;

struct Account {
    const char* user;
    const char* password;
    const char* service;
    int daysAgo;
    const char* days;
    const char* notes;
    bool deleted = false;
};

void MakeAccounts(const fs::path& dir) {
    using namespace std::chrono;
    const Account accounts[] = {
        {"demo", "secret", "demo", 2, "", "The demo service on this computer"},
        {"jane.doe", "secret", "github", 10, "", "Work account"},
        {"jane_doe77", "q7}Rz#m2Kx!v9T@p4Lw&", "hotmail", 50, "60",
         "Closes after 60 days without a visit"},
        {"janedoe", "secret", "yahoo", 5, "120", "Old mail box"},
        {"jdoe1999", "secret", "hotmail", 400, "60", "Closed long ago", true},
    };
    kf::Tdmod maker;
    kf::TTzDbf& t = maker.misdatos;
    t.SetDbfFileName((dir / "data.dbf").string());
    t.SetActive(true);
    t.SetEncrypt(kf::EncryptProc, kf::DecryptProc);
    for (const auto& a : accounts) {
        t.ClearRecord();
        t.SetCField("username", a.user);
        t.SetCField("password", a.password);
        t.SetCField("service", a.service);
        const kf::Date when{sys_days(kf::DateLib::Today()) - days(a.daysAgo)};
        t.SetDField("date", kf::DateLib::Format(when));
        t.SetCField("days", a.days);
        t.SetCField("notes", a.notes);
        t.Append();
        if (a.deleted) t.DeleteRec();
    }
    t.SetActive(false);
}

bool Save(const QImage& picture, const fs::path& file) {
    const bool ok = picture.save(QString::fromStdString(file.string()));
    std::printf("%s %s\n", ok ? "wrote" : "could not write", file.c_str());
    return ok;
}

bool Save(QWidget& window, const fs::path& file) {
    return Save(kf::WindowPicture(window), file);
}

// The editor with a deleted account, then with the service menu open under its Add button.
// Off screen the menu, a window of its own, is drawn over the editor's picture.
bool SaveEditor(kf::TForm1& form, const fs::path& folder) {
    return WithEditor(form, [&folder](kf::Tfedit& editor) {
        auto& grid = *editor.findChild<kf::TTzGrid*>("TzGrid1");
        const QWidget& add = *editor.findChild<kf::TToolbarButton97*>("badd");
        auto& services = *editor.findChild<QMenu*>("PopupMenu1");
        grid.SelectRow(1);
        bool ok = Save(editor, folder / "account-editor.png");
        grid.SelectRow(2);
        const QPoint at(add.x(), add.y() + add.height());
        services.popup(editor.mapToGlobal(at));
        QImage picture = kf::WindowPicture(editor);
        if (QGuiApplication::platformName() != "xcb") {
            QPainter painter(&picture);
            painter.drawPixmap(at, services.grab());
        }
        services.hide();
        return Save(picture, folder / "service-menu.png") && ok;
    });
}

// The editor with the tooltip that shows a generated password whole, which its column cuts.
// The tooltip goes once the editor is raised for its picture: it is drawn over it.
bool SaveCellTooltip(kf::TForm1& form, const fs::path& file) {
    return WithEditor(form, [&file](kf::Tfedit& editor) {
        auto& grid = *editor.findChild<kf::TTzGrid*>("TzGrid1");
        grid.SelectRow(2);
        const QPoint at = grid.CellRect(2, 1).center();
        QHelpEvent hover(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.viewport(), &hover);
        QWidget* tip = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->inherits("QTipLabel") && window->isVisible()) tip = window;
        if (!tip) {
            std::printf("no tooltip for %s\n", file.c_str());
            return false;
        }
        const QPixmap tipPicture = tip->grab();
        const QRect tipPlace = tip->geometry();
        const QImage editorPicture = kf::WindowPicture(editor);
        const QRect editorPlace = editor.frameGeometry();
        const QRect area = editorPlace | tipPlace;
        QImage picture(area.size(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.drawImage(editorPlace.topLeft() - area.topLeft(), editorPicture);
        painter.drawPixmap(tipPlace.topLeft() - area.topLeft(), tipPicture);
        painter.end();
        return Save(picture, file);
    });
}

// The first start: no accounts yet, so the welcome panel stands in for the list.
bool SaveWelcome(const fs::path& folder) {
    kf::Tdmod dmod;
    kf::TForm1 form(dmod);
    if (!form.FormCreate()) return false;
    form.show();
    form.Timer1Timer();
    return Save(form, folder / "welcome.png");
}

// A program folder with the script set from the build.
void LayProgramFolder(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(KF_PROGRAM_DIR))
        if (entry.path().filename() == "data.idx" || entry.path().extension() == ".sub")
            fs::copy_file(entry.path(), dir / entry.path().filename());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kfscreenshots FOLDER\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char pattern[] = "/tmp/kfshots-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    QApplication app(argc, argv);
    fs::create_directories(dir / "accounts");
    fs::create_directories(dir / "first-start");
    LayProgramFolder(dir / "accounts");
    LayProgramFolder(dir / "first-start");
    kf::SetProgramDirForTesting((dir / "accounts").string());
    kf::SetApplicationTitle("Morvale Keyfarer 1.0");
    QApplication::setWindowIcon(kf::ProductIcon());
    kf::DateLib::SetCentury(true);
    MakeAccounts(dir / "accounts");

    // The program makes its own folder the current one.
    const fs::path pictures = fs::absolute(argv[1]);
    fs::create_directories(pictures);
    bool ok = false;
    {
        kf::Tdmod dmod;
        kf::TForm1 form(dmod);
        if (form.FormCreate()) {
            form.show();
            // The account due for a visit, selected: both show.
            auto& grid = *form.findChild<kf::TTzGrid*>("TzGrid1");
            grid.SelectRow(2);
            grid.setFocus();
            ok = Save(form, pictures / "main-window.png");
            kf::TPasswordDlg dialog(&form);
            dialog.show();
            ok = Save(dialog, pictures / "password-dialog.png") && ok;
            dialog.hide();
            ok = SaveEditor(form, pictures) && ok;
            ok = SaveCellTooltip(form, pictures / "cell-tooltip.png") && ok;
            ok = SaveGridMenu(form, pictures / "main-menu.png") && ok;
            ok = SaveImportSummary(form, dir, pictures / "import-summary.png") && ok;
        }
    }
    kf::SetProgramDirForTesting((dir / "first-start").string());
    ok = SaveWelcome(pictures) && ok;
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
