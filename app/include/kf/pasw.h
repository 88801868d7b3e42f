#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kf {

struct TProgramState;

// "Keyfarer Password": asks for the access password.
class TPasswordDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Password;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLabel* Label2;
};

// Asks for the access password unless it is empty or was given in this run (autorizacion);
// a right answer is remembered as the accepted password. The dialog is modal over `parent`.
bool Authorize(TProgramState& state, QWidget* parent);

}  // namespace kf
