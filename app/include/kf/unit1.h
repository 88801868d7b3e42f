#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kf/compress.h"
#include "kf/http/http.h"
#include "kf/program_state.h"
#include "kf/unit2.h"
#include "kf/update_source.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace kf {

class TBrowserLogin;
class TTzGrid;
class TTzEdit;
class TUrlLabel;
struct TColumn;

// The main window: the account list, the notes line, Connect and Edit List. It owns the
// program-wide state and the components that connect and update.
class TForm1 : public QDialog {
    Q_OBJECT
  public:
    // The update check runs with `update`, by default as the environment sets it.
    explicit TForm1(Tdmod& dmod, TUpdateSettings update = UpdateSettingsFromEnvironment(),
                    QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up; false when the program must end (its message has been shown).
    bool FormCreate();
    bool abrelistserv();
    std::string GetTempDir();
    void SafeGo(std::int32_t n);
    void Timer1Timer();
    void TzGrid1DrawDataCell(TTzGrid& grid, QPainter& canvas, const QRect& rect,
                             const TColumn& field);
    // Paints the background picture over the whole client area of the window.
    void FormPaint(QWidget* window);
    void FormClose();
    void deletesignup();

    void connect();
    // Whether the current account's script exists; its file name goes to `file`.
    bool validscript(std::string& file);
    bool expandeFiles(bool expand);
    bool autorizacion();
    // The script-set update check; it always lets the connection go on.
    bool actualizado();
    // Whether the update check is not yet due.
    bool nottime();
    void grabaversion();
    std::string readRegKey(const std::string& key, const std::string& name);
    void writeRegKey(const std::string& key, const std::string& name, const std::string& value);
    void editbuttonClick();
    // The selected account's user name (Ctrl+B), or its password once the access password is
    // given (Ctrl+C), onto the clipboard, which is cleared again after a while.
    void copyuser();
    void copypassword();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

  private:
    // The tests' way to the program-wide state; they find the controls by their names.
    friend class TForm1Peer;

    // Takes the list's lock and opens the list, asking the access password of a sealed one;
    // false when the program must end (its message has been shown).
    bool OpenList();
    bool UnlockList();
    // Says why the start-up cannot go on, and that the program must be closed.
    static void StartFailed(const std::string& reason);
    void SealOlderList();
    void CreateControls();
    void CreateCopyItems();
    void CreateGridMenu();
    // The trimmed value of a field of the selected account; nothing when none is selected.
    std::optional<std::string> SelectedValue(const char* field);
    void SetUpCompress();
    void SetUpBaja();
    void WritePage(const TextLines& lines);
    // Writes the connection page and opens it in the default browser.
    void OpenConnectionPage(const TextLines& page);
    // The login through the browser extension, ready from start-up.
    void StartBrowserLogin();
    // Hands the script's login page to the browser for its extension to fill, when it can;
    // false leaves the connection page to Connect. `page` is that page, merged.
    bool HandToBrowser(const std::string& script, const std::string& scriptText,
                       const std::string& user, const std::string& pass, const TextLines& page);

    Tdmod& dmod;
    TProgramState State;

    TTzGrid* TzGrid1;
    TTzEdit* TzEdit1;
    QPushButton* editbutton;
    QPushButton* save;
    QLabel* bajando;
    QFrame* mensaje;
    QLabel* Image1;
    TUrlLabel* UrlLabel1;
    QTimer* Timer1;
    // The copy commands, with their keys; the grid's menu offers them.
    QAction* CopyUserItem;
    QAction* CopyPasswordItem;
    // The grid's right-click menu: Connect, Edit List, the copy commands and Help.
    QMenu* GridMenu;
    TCompress Compress1;
    TagHTTP baja;
    const TUpdateSettings update_;
    TBrowserLogin* login_ = nullptr;
    bool closed_ = false;
    // A check that failed is not tried again in this run.
    bool updateFailed_ = false;
    // The window was asked to close while the update check ran.
    bool closeRequested_ = false;
};

}  // namespace kf
