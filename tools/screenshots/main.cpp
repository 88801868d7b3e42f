// kfscreenshots FOLDER: draws the main window with a few accounts (one due for a visit, so
// painted yellow), the password dialog, the account editor with its service menu open, the
// main grid's right-click menu and the summary of an import on Qt's offscreen platform, as
// PNG files.
#include <unistd.h>

#include <QApplication>
#include <QImage>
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
#include "kf/program_dir.h"
#include "kf/toolbar_button.h"
#include "kf/tz_grid.h"
#include "kf/unit1.h"
#include "kf/unit2.h"
#include "record_scrambler.h"

namespace {

namespace fs = std::filesystem;

struct Account {
    const char* user;
    const char* service;
    int daysAgo;
    const char* days;
    const char* notes;
};

void MakeAccounts(const fs::path& dir) {
    using namespace std::chrono;
    const Account accounts[] = {
        {"demo", "demo", 2, "", "The demo service on this computer"},
        {"jane.doe", "github", 10, "", "Work account"},
        {"jane_doe77", "hotmail", 50, "60", "Closes after 60 days without a visit"},
        {"janedoe", "yahoo", 5, "120", "Old mail box"},
    };
    kf::Tdmod maker;
    kf::TTzDbf& t = maker.misdatos;
    t.SetDbfFileName((dir / "data.dbf").string());
    t.SetActive(true);
    t.SetEncrypt(kf::EncryptProc, kf::DecryptProc);
    for (const auto& a : accounts) {
        t.ClearRecord();
        t.SetCField("username", a.user);
        t.SetCField("password", "secret");
        t.SetCField("service", a.service);
        const kf::Date when{sys_days(kf::DateLib::Today()) - days(a.daysAgo)};
        t.SetDField("date", kf::DateLib::Format(when));
        t.SetCField("days", a.days);
        t.SetCField("notes", a.notes);
        t.Append();
    }
    t.SetActive(false);
}

bool Save(QWidget& window, const fs::path& file) {
    const bool ok = window.grab().toImage().save(QString::fromStdString(file.string()));
    std::printf("%s %s\n", ok ? "wrote" : "could not write", file.c_str());
    return ok;
}

// The editor with the service menu open under its Add button; the menu is a window of its
// own, so it is drawn over the editor's picture where it shows.
bool SaveEditor(kf::TForm1& form, const fs::path& file) {
    kf::Tfedit editor(form);
    editor.show();
    editor.TzGrid1->SelectRow(2);
    const QPoint at(editor.badd->x(), editor.badd->y() + editor.badd->height());
    editor.PopupMenu1->popup(editor.mapToGlobal(at));
    QImage picture = editor.grab().toImage();
    {
        QPainter painter(&picture);
        painter.drawPixmap(at, editor.PopupMenu1->grab());
    }
    editor.PopupMenu1->hide();
    const bool ok = picture.save(QString::fromStdString(file.string()));
    std::printf("%s %s\n", ok ? "wrote" : "could not write", file.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kfscreenshots FOLDER\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char pattern[] = "/tmp/kfshots-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    QApplication app(argc, argv);
    for (const auto& entry : fs::directory_iterator(KF_PROGRAM_DIR))
        if (entry.path().filename() == "data.idx" || entry.path().extension() == ".sub")
            fs::copy_file(entry.path(), dir / entry.path().filename());
    kf::SetProgramDirForTesting(dir.string());
    kf::SetApplicationTitle("Morvale Keyfarer 1.0");
    kf::DateLib::SetCentury(true);
    MakeAccounts(dir);

    fs::create_directories(argv[1]);
    bool ok = false;
    {
        kf::Tdmod dmod;
        kf::TForm1 form(dmod);
        if (form.FormCreate()) {
            form.show();
            form.TzGrid1->SelectRow(1);
            ok = Save(form, fs::path(argv[1]) / "main-window.png");
            kf::TPasswordDlg dialog(&form);
            dialog.show();
            ok = Save(dialog, fs::path(argv[1]) / "password-dialog.png") && ok;
            dialog.hide();
            ok = SaveEditor(form, fs::path(argv[1]) / "account-editor.png") && ok;
            ok = SaveGridMenu(form, fs::path(argv[1]) / "main-menu.png") && ok;
            ok = SaveImportSummary(form, dir, fs::path(argv[1]) / "import-summary.png") && ok;
        }
    }
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
