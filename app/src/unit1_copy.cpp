/*
 * Adds two copy actions to the main window and copies the current record's user name or password
 * through CopyWithClearing. CreateCopyItems binds Ctrl+B and Ctrl+C to copyuser and copypassword;
 * both read the field through SelectedValue, which gives nothing when the table is on no record.
 */
#include <QAction>

#include "kf/clipboard.h"
#include "kf/plain_text.h"
#include "kf/unit1.h"
#include "kf/windows1252.h"

namespace kf {

void TForm1::CreateCopyItems() {
    CopyUserItem = new QAction("Copy User Name", this);
    CopyUserItem->setObjectName("CopyUserItem");
    CopyUserItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    CopyPasswordItem = new QAction("Copy Password", this);
    CopyPasswordItem->setObjectName("CopyPasswordItem");
    CopyPasswordItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Held by the window, the keys work wherever the focus is in it.
    addAction(CopyUserItem);
    addAction(CopyPasswordItem);
    QObject::connect(CopyUserItem, &QAction::triggered, this, [this] { copyuser(); });
    QObject::connect(CopyPasswordItem, &QAction::triggered, this, [this] { copypassword(); });
}

std::optional<std::string> TForm1::SelectedValue(const char* field) {
    TTzDbf& table = dmod.misdatos;
    if (!table.OnRecord()) return std::nullopt;
    return TrimControl(table.GetCField(field));
}

void TForm1::copyuser() {
    const std::optional<std::string> user = SelectedValue("username");
    // Field bytes are converted from Windows-1252 before they reach the clipboard.
    if (user && !user->empty()) CopyWithClearing(FromWindows1252(*user));
}

void TForm1::copypassword() {
    const std::optional<std::string> password = SelectedValue("password");
    // Authorization is asked only once a non-empty password is present, so an empty record never
    // raises the prompt.
    if (!password || password->empty() || !autorizacion()) return;
    CopyWithClearing(FromWindows1252(*password));
}

}  // namespace kf
