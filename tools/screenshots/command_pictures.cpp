#include "command_pictures.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "kf/edit.h"
#include "kf/file_chooser.h"
#include "kf/tz_grid.h"
#include "kf/unit1.h"
#include "window_picture.h"

namespace {

namespace fs = std::filesystem;

// A list as Chromium exports it: two accounts for shipped services, one for a site without a
// script, one password too long for the field and one account the table has already.
constexpr const char* kBrowserList =
    "name,url,username,password,note\n"
    "github.com,https://github.com/login,jdoe-work,\"Tr4il,mix\"\"9\",\"Team account\"\n"
    "login.live.com,https://login.live.com/,jane_doe_old,n0tes-2019,\n"
    "shop.example.com,https://www.shop.example.com/signin,jane,Sh0pp1ng!,\"Orders, returns\"\n"
    "bank.example.com,https://bank.example.com/,jdoe,this-one-is-far-too-long,\n"
    "github.com,https://github.com/login,jane.doe,secret,\n";

bool Save(const QImage& picture, const fs::path& file) {
    const bool ok = picture.save(QString::fromStdString(file.string()));
    std::printf("%s %s\n", ok ? "wrote" : "could not write", file.c_str());
    return ok;
}

}  // namespace

bool WithEditor(kf::TForm1& form, const std::function<bool(kf::Tfedit&)>& pictures) {
    bool opened = false;
    bool ok = false;
    // Edit List shows the editor modally: it is drawn from within.
    QTimer::singleShot(0, &form, [&] {
        auto* editor = qobject_cast<kf::Tfedit*>(QApplication::activeModalWidget());
        if (!editor) return;
        opened = true;
        ok = pictures(*editor);
        editor->close();
    });
    form.findChild<QPushButton*>("editbutton")->click();
    if (!opened) std::printf("the editor did not open\n");
    return ok;
}

bool SaveGridMenu(kf::TForm1& form, const fs::path& file) {
    auto& grid = *form.findChild<kf::TTzGrid*>("TzGrid1");
    auto* menu = form.findChild<QMenu*>("GridMenu");
    grid.SelectRow(1);
    const QPoint at = grid.CellRect(1, 0).center();
    menu->popup(grid.viewport()->mapToGlobal(at));
    const QImage picture = kf::WindowsPicture({&form, menu});
    menu->hide();
    return Save(picture, file);
}

bool SaveImportSummary(kf::TForm1& form, const fs::path& work, const fs::path& file) {
    const fs::path list = work / "passwords.csv";
    std::ofstream(list, std::ios::binary) << kBrowserList;
    kf::SetFileChooserHandler([list](const kf::FileChooserRequest&) { return list.string(); });
    const bool ok = WithEditor(form, [&file](kf::Tfedit& editor) {
        bool saved = false;
        // The summary is a modal box: it is drawn, over the editor, once it is up.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            poll.stop();
            // Under the last account, so that the imported ones show.
            auto& grid = *editor.findChild<kf::TTzGrid*>("TzGrid1");
            const QRect last = grid.CellRect(grid.RowCount() - 1, 0);
            const QPoint below = grid.viewport()->mapToGlobal(last.bottomLeft());
            box->move(editor.geometry().center().x() - box->width() / 2, below.y() + 8);
            saved = Save(kf::WindowsPicture({&editor, box}), file);
            box->accept();
        });
        poll.start(20);
        editor.importlist();
        return saved;
    });
    kf::SetFileChooserHandler(nullptr);
    return ok;
}
