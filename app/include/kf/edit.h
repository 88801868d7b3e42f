#pragma once

#include <QDialog>
#include <QKeySequence>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kf/password_list.h"
#include "kf/program_state.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace kf {

class TTzDbf;
class TTzEdit;
class TTzGrid;
class TToolbarButton97;

// "Editting accounts": the modal window in which accounts are added, changed, deleted and
// undeleted, each account's service is chosen from the installed scripts, a script is opened
// in a text editor and the access password is set.
class Tfedit : public QDialog {
    Q_OBJECT
  public:
    // Owned by the main window, whose program-wide state it reads and changes; it edits the
    // data module's account table. The password box shows the access password.
    Tfedit(QWidget& owner, TProgramState& state, TTzDbf& table);

    void FormCreate();
    // False when the window must stay open (an edit in the grid cannot be stored).
    bool FormClose();
    void Timer1Timer();
    void agrega();
    void servicioHandler(const std::string& service);
    void notlisted();
    void controlsClick(TToolbarButton97* sender);
    void SetbClick();
    bool saverec();
    bool actualizagrilla();
    // A new random password for the current account (Ctrl+G).
    void generate();
    // Adds the accounts of a browser's password list; exports the accounts as one.
    void importlist();
    void exportlist();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

  private:
    void CreateToolbar();
    void CreateControls();
    void CreateKeys();
    TToolbarButton97* MakeButton(const char* name, int left, const char* hint,
                                 const QList<QKeySequence>& keys, const char* glyph,
                                 bool disabledPicture = false);
    void AddKeys(QWidget* scope, const QList<QKeySequence>& keys,
                 const std::function<void()>& command);
    // A blank account at the end of the table, and the service menu for it: at this screen
    // point, or below the account's current cell.
    void AddAccount(std::optional<QPoint> menuAt);
    void EditScript();
    void CreateGridMenu();
    // The accounts of the table that are not deleted, in the table's text.
    std::vector<TListedAccount> ListedAccounts();

    TToolbarButton97* bfirst;
    TToolbarButton97* blast;
    TToolbarButton97* badd;
    TToolbarButton97* bcancel;
    TToolbarButton97* berase;
    TToolbarButton97* bpack;
    TToolbarButton97* bedit;
    TToolbarButton97* bhelp;
    QLabel* Label1;
    QLineEdit* pass;
    QPushButton* Setb;
    QLabel* TzEdit1Caption;
    TTzEdit* TzEdit1;
    TTzGrid* TzGrid1;
    QMenu* PopupMenu1;
    QTimer* Timer1;
    // The grid's right-click menu: the service menu's items, then these.
    QMenu* GridMenu;
    QAction* GenerateItem;
    QAction* ImportItem;
    QAction* ExportItem;

    TProgramState& state_;
    TTzDbf& table_;
    bool closed_ = false;
    // Set was pressed since the last save.
    bool passwordSet_ = false;
};

}  // namespace kf
