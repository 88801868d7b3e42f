#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "kf/setup_hooks.h"

class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;

namespace kf {

class TSafeFolder;

// DIALOG_1: the target folder, Browse, Exit and Install, with the progress bar painted
// below the buttons while installing.
class SetupDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kExitResult = 16;

    // sourceFolder holds setup and its payload and ends with "/".
    SetupDialog(std::string sourceFolder, std::vector<std::string> payload,
                const std::string& defaultFolder, SetupHooks hooks);

    QLineEdit* folderEdit() const { return folder_; }
    QPushButton* browseButton() const { return browse_; }
    QPushButton* exitButton() const { return exit_; }
    QPushButton* installButton() const { return install_; }
    QLabel* titleLabel() const { return title_; }
    bool barVisible() const { return barVisible_; }
    int barRight() const { return barRight_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void createItems();
    void centreOnScreen();
    void browseForFolder();
    void install();
    void runInstall();
    bool payloadPresent() const;
    std::string targetFolder() const;
    void copyPayload(const TSafeFolder& folder);
    void paintBar(QPainter& painter) const;

    std::string sourceFolder_;
    std::vector<std::string> payload_;
    std::string browseSelection_;
    SetupHooks hooks_;
    QLabel* title_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPushButton* install_ = nullptr;
    bool barVisible_ = false;
    int barRight_ = 101;
};

}  // namespace kf
