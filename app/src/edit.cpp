#include "kf/edit.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "edit_glyphs.h"
#include "edit_script_editor.h"
#include "kf/account_table.h"
#include "kf/classic_font.h"
#include "kf/help.h"
#include "kf/list_keeper.h"
#include "kf/message_box.h"
#include "kf/plain_text.h"
#include "kf/service_days.h"
#include "kf/shell.h"
#include "kf/storable_text.h"
#include "kf/toolbar_button.h"
#include "kf/tz_edit.h"
#include "kf/tz_grid.h"
#include "kf/window_style.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

constexpr const char* kMakerMail = "info@morvale.com";
constexpr const char* kUnsealQuestion =
    "Without an access password the account list is no longer sealed: anyone who gets a copy "
    "of its file can read every password in it.\r\nRemove the access password?";

// The keys of the toolbar's commands.
const QList<QKeySequence> kFirstKeys{Qt::CTRL | Qt::Key_Home};
const QList<QKeySequence> kLastKeys{Qt::CTRL | Qt::Key_End};
const QList<QKeySequence> kAddKeys{Qt::Key_Insert, Qt::CTRL | Qt::Key_N};
const QList<QKeySequence> kUndoKeys{Qt::CTRL | Qt::Key_Z};
const QList<QKeySequence> kEraseKeys{Qt::Key_Delete};
const QList<QKeySequence> kPackKeys{Qt::CTRL | Qt::SHIFT | Qt::Key_Delete};
const QList<QKeySequence> kEditKeys{Qt::CTRL | Qt::Key_E};
const QList<QKeySequence> kHelpKeys{Qt::Key_F1};

QLabel* MakeWhiteLabel(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet("color: white; background: transparent;");
    label->adjustSize();
    label->move(left, top);
    return label;
}

// Menu texts show "&" as itself rather than as a shortcut mark.
QString MenuText(const std::string& text) {
    return FromWindows1252(text).replace('&', "&&");
}

// A button's hint with the keys that do the same, as in "Add record (Ins or Ctrl+N)".
QString HintWithKeys(const char* hint, const QList<QKeySequence>& keys) {
    QStringList names;
    for (const QKeySequence& key : keys) names << key.toString(QKeySequence::NativeText);
    return QString("%1 (%2)").arg(hint, names.join(" or "));
}

}  // namespace

Tfedit::Tfedit(QWidget& owner, TProgramState& state, TTzDbf& table)
    : QDialog(&owner), state_(state), table_(table) {
    setObjectName("fedit");
    setWindowTitle("Editting accounts");
    MakeFixedDialog(this, 488, 288, true);
    // Where the classic face is missing, one of its width keeps "Password:" clear of its box.
    QFont face = font();
    face.setFamilies(ClassicSansSerifFamilies());
    setFont(face);
    CreateToolbar();
    CreateControls();
    InstallContextHelp(this);
    FormCreate();
    CreateGridMenu();
    CreateKeys();
    // The list is what the window is for: arrows and typing go to it first.
    TzGrid1->setFocus();
}

TToolbarButton97* Tfedit::MakeButton(const char* name, int left, const char* hint,
                                     const QList<QKeySequence>& keys, const char* glyph,
                                     bool disabledPicture) {
    auto* button = new TToolbarButton97(this);
    button->setObjectName(name);
    button->setGeometry(left, 6, 23, 22);
    button->setToolTip(HintWithKeys(hint, keys));
    button->SetGlyph(EditorGlyph(glyph), disabledPicture ? EditorGlyph(glyph, true) : QPixmap());
    QObject::connect(button, &QToolButton::clicked, this, [this, button] {
        if (button == badd)
            agrega();
        else
            controlsClick(button);
    });
    return button;
}

// The buttons take no focus: their keys work from wherever the focus is, and Delete from the
// list, where it cannot mean a character.
void Tfedit::CreateToolbar() {
    bfirst = MakeButton("bfirst", 8, "Go to first record", kFirstKeys, "first");
    blast = MakeButton("blast", 32, "Go to last record", kLastKeys, "last");
    badd = MakeButton("badd", 56, "Add record", kAddKeys, "add");
    bcancel = MakeButton("bcancel", 80, "Undo", kUndoKeys, "undo");
    berase = MakeButton("berase", 104, "Delete/Undelete record", kEraseKeys, "erase");
    bpack = MakeButton("bpack", 128, "Remove permanently erased records", kPackKeys, "pack");
    bedit = MakeButton("bedit", 152, "Edit script", kEditKeys, "edit", true);
    bhelp = MakeButton("bhelp", 208, "Open Help window", kHelpKeys, "help", true);
}

// F1, the help button's key, is the window's context help already.
void Tfedit::CreateKeys() {
    AddKeys(this, kFirstKeys, [this] { controlsClick(bfirst); });
    AddKeys(this, kLastKeys, [this] { controlsClick(blast); });
    // From the keyboard the service menu comes at the new account's cell.
    AddKeys(this, kAddKeys, [this] { AddAccount(std::nullopt); });
    AddKeys(this, kUndoKeys, [this] { controlsClick(bcancel); });
    AddKeys(TzGrid1, kEraseKeys, [this] { controlsClick(berase); });
    AddKeys(this, kPackKeys, [this] { controlsClick(bpack); });
    AddKeys(this, kEditKeys, [this] { controlsClick(bedit); });
}

// Keys of the window, or of one control and what it holds.
void Tfedit::AddKeys(QWidget* scope, const QList<QKeySequence>& keys,
                     const std::function<void()>& command) {
    auto* action = new QAction(scope);
    action->setShortcuts(keys);
    action->setShortcutContext(scope == this ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
    QObject::connect(action, &QAction::triggered, this, command);
    scope->addAction(action);
}

void Tfedit::CreateControls() {
    Label1 = MakeWhiteLabel(this, "Label1", "Password:", 278, 12);

    pass = new QLineEdit(this);
    pass->setObjectName("pass");
    pass->setGeometry(330, 7, 104, 21);
    // The length is checked at Set, on the password without the blanks around it: a pasted
    // passphrase is never cut.
    KeepStorable(pass, kAnyWidth);
    SetHelpContext(pass, 12);
    pass->setText(FromWindows1252(state_.AccessPassword));

    Setb = new QPushButton("&Set", this);
    Setb->setObjectName("Setb");
    Setb->setGeometry(442, 8, 40, 21);
    Setb->setToolTip("Replace previous password with current one");
    // Enter in the other boxes must not replace the password.
    Setb->setAutoDefault(false);
    SetHelpContext(Setb, 12);
    QObject::connect(Setb, &QPushButton::clicked, this, [this] { SetbClick(); });

    TzEdit1Caption = MakeWhiteLabel(this, "TzEdit1Caption", "Notes", 10, 38);
    TzEdit1Caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    TzEdit1 = new TTzEdit(this);
    TzEdit1->setObjectName("TzEdit1");
    TzEdit1->setGeometry(42, 34, 439, 21);
    TzEdit1->SetDataSource(&table_, "notes");
    SetHelpContext(TzEdit1, 11);

    TzGrid1 = new TTzGrid(this);
    TzGrid1->setObjectName("TzGrid1");
    TzGrid1->setGeometry(7, 58, 475, 220);
    TzGrid1->SetColumns({{"User Name", "username", 136, false},
                         {"Password", "password", 100, false},
                         {"Service", "service", 100, true},
                         {"Date", "date", 74, false},
                         {"Days", "days", 0, false, FieldChars::Digits}});
    TzGrid1->SetEditing(true);
    TzGrid1->SetDataSource(&table_);
    TzGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    SetHelpContext(TzGrid1, 10);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    GridMenu = new QMenu(this);
    GridMenu->setObjectName("GridMenu");
    QObject::connect(TzGrid1, &QWidget::customContextMenuRequested, this,
                     [this](QPoint at) { GridMenu->exec(TzGrid1->viewport()->mapToGlobal(at)); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(400);
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    setTabOrder(pass, Setb);
    setTabOrder(Setb, TzEdit1);
    setTabOrder(TzEdit1, TzGrid1);
}

void Tfedit::FormCreate() {
    for (const std::string& file : state_.ServiceList) {
        const std::optional<std::string> service = ServiceOfScript(file);
        if (!service) continue;
        QAction* item = PopupMenu1->addAction(MenuText(*service));
        QObject::connect(item, &QAction::triggered, this,
                         [this, service = *service] { servicioHandler(service); });
    }
    PopupMenu1->addSeparator();
    QAction* notListed = PopupMenu1->addAction("NOT LISTED");
    QObject::connect(notListed, &QAction::triggered, this, [this] { notlisted(); });
    TzGrid1->OnDrawDataCell = DrawDueCell;
    if (table_.RecCount() == 0) Timer1->start();
}

void Tfedit::Timer1Timer() {
    Timer1->stop();
    MessageBox(
        "To add a new account, click on the Add button (+) and select which service it will "
        "use.\r\nThe Help button (?) can display more information.",
        MsgIcon::Information);
}

void Tfedit::agrega() {
    AddAccount(mapToGlobal(QPoint(badd->x(), badd->y() + badd->height())));
}

void Tfedit::AddAccount(std::optional<QPoint> menuAt) {
    // The blank account and the service chosen for it reach the disk as one change.
    TListAction action(state_.Keeper);
    if (!actualizagrilla()) return;
    table_.ClearRecord();
    table_.Append();
    PopupMenu1->exec(
        menuAt ? *menuAt
               : TzGrid1->viewport()->mapToGlobal(TzGrid1->CurrentCellRect().bottomLeft()));
}

void Tfedit::servicioHandler(const std::string& service) {
    if (!table_.OnRecord()) table_.Append();
    table_.SetCField("service", service);
    if (const std::string days = ServiceDays(service); !days.empty())
        table_.SetCField("days", days);
    saverec();
    // The account's user name is what the person types next.
    TzGrid1->SelectColumn(0);
    TzGrid1->setFocus();
}

void Tfedit::notlisted() {
    const std::string address = kMakerMail;
    const MsgResult answer = MessageBox(
        "To know how to make yourself a script to connect to your site, please consult the "
        "help (? button).\r\nWe will glady add new scripts for sites of general interest. "
        "Click the OK button to send us an URL for making a new script (your email program "
        "will be opened to send an email to " +
            address + ").",
        MsgIcon::Information, MsgButtons::OkCancel);
    if (answer == MsgResult::Ok)
        ShellOpen("mailto:" + address + "?subject=URL%20for%20making%20a%20script");
}

void Tfedit::controlsClick(TToolbarButton97* sender) {
    if (sender == bhelp) {
        HelpFile::ShowTopic("IDH_0");
        return;
    }
    if (table_.RecCount() == 0) return;
    TListAction action(state_.Keeper);
    if (sender == bcancel) {
        // Undo: read the account back as stored, dropping what was typed since.
        SafeGo(table_, static_cast<std::int32_t>(table_.RecNo()));
    } else if (!actualizagrilla()) {
        return;
    }
    if (sender == bfirst) table_.GoTop();
    if (sender == blast) table_.GoBottom();
    if (sender == berase) {
        if (table_.Deleted())
            table_.RecallRec();
        else
            table_.DeleteCurrent();
    }
    if (sender == bpack) table_.Pack();
    if (sender == bedit) EditScript();
    TzGrid1->viewport()->update();
}

void Tfedit::EditScript() {
    std::string file;
    if (ValidScript(table_, file)) OpenInTextEditor(file);
}

// A password the field pw cannot hold is refused with a message; the box keeps it.
void Tfedit::SetbClick() {
    const std::optional<std::string> typed = StorableText(pass->text(), kAnyWidth);
    if (!typed) return;
    const std::optional<TTzField> pw = table_.FieldNamed("pw");
    const std::size_t width = pw ? static_cast<std::size_t>(pw->length) : kAnyWidth;
    const std::optional<std::string> password =
        StorableText(FromWindows1252(TrimControl(*typed)), width);
    if (!password) return;
    if (password->empty() && state_.Keeper && state_.Keeper->Sealed() &&
        MessageBox({kUnsealQuestion, {}, MsgIcon::Warning, MsgButtons::YesNo, true}) !=
            MsgResult::Yes)
        return;
    state_.AccessPassword = *password;
    state_.AcceptedPassword = state_.AccessPassword;
    passwordSet_ = true;
}

bool Tfedit::saverec() {
    TListAction action(state_.Keeper);
    const auto n = static_cast<std::int32_t>(table_.RecNo());
    if (!actualizagrilla()) return false;
    table_.SuspendLinks();
    table_.GoTop();
    if (table_.RecCount() == 0 && !state_.AccessPassword.empty()) {
        table_.ClearRecord();
        table_.Append();
    }
    table_.SetCField("pw", state_.AccessPassword);
    if (table_.RecCount() > 0) table_.Replace();
    SafeGo(table_, n);
    table_.ResumeLinks();
    // A password set with Set seals the list anew, or unseals it when empty.
    if (passwordSet_ && state_.Keeper) state_.Keeper->SetAccessPassword(state_.AccessPassword);
    passwordSet_ = false;
    return true;
}

// The grid's cell edit and the notes typed into the record image are written to the
// current account; false when the grid keeps an edit it cannot store.
bool Tfedit::actualizagrilla() {
    if (!TzGrid1->PostEdit()) return false;
    if (table_.OnRecord()) table_.Replace();
    return true;
}

bool Tfedit::FormClose() {
    return saverec();
}

void Tfedit::paintEvent(QPaintEvent*) {
    PaintBackground(this);
}

void Tfedit::keyPressEvent(QKeyEvent* event) {
    // No Cancel button: Escape only ends a cell edit, which the grid does itself.
    if (event->matches(QKeySequence::Cancel)) return;
    QDialog::keyPressEvent(event);
}

// A cell edit that cannot be stored keeps the window open, with the cell.
void Tfedit::done(int result) {
    if (!closed_) {
        if (!FormClose()) return;
        closed_ = true;
    }
    QDialog::done(result);
}

}  // namespace kf
