#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kf {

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

}  // namespace kf
