#include "kf/pasw.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "kf/program_state.h"
#include "kf/window_style.h"
#include "kf/windows1252.h"

namespace kf {

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("PasswordDlg");
    setWindowTitle("Keyfarer Password");
    MakeFixedDialog(this, 236, 151, false);
    // "*" for every character typed, whatever the style's own mark.
    setStyleSheet("QLabel { color: black; } QLineEdit { lineedit-password-character: 42; }");

    Label1 = new QLabel("Enter password:", this);
    Label1->move(8, 9);
    Label1->adjustSize();

    Password = new QLineEdit(this);
    Password->setGeometry(8, 27, 220, 21);
    Password->setEchoMode(QLineEdit::Password);

    OKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK", this);
    OKBtn->setGeometry(66, 59, 77, 27);
    OKBtn->setDefault(true);
    QObject::connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    CancelBtn =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancel", this);
    CancelBtn->setGeometry(152, 59, 77, 27);
    QObject::connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    Label2 = new QLabel(
        "The password is required only one time in each session. Warning: private data will "
        "be displayed in next window!",
        this);
    Label2->setGeometry(0, 98, 236, 57);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setWordWrap(true);
    Label2->setStyleSheet("color: red; font-weight: bold;");

    Password->setFocus();
}

bool Authorize(TProgramState& state, QWidget* parent) {
    if (state.AccessPassword.empty() || state.AcceptedPassword == state.AccessPassword) return true;
    TPasswordDlg dialog(parent);
    // Compared as typed, never cut: a character the table cannot hold, or a text longer than
    // the stored password can be, never matches.
    const bool accepted = dialog.exec() == QDialog::Accepted &&
                          dialog.Password->text() == FromWindows1252(state.AccessPassword);
    if (accepted) state.AcceptedPassword = state.AccessPassword;
    return accepted;
}

}  // namespace kf
