#include "kf/unit1.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <utility>

#include "kf/account_table.h"
#include "kf/application_title.h"
#include "kf/bitmaps.h"
#include "kf/clipboard.h"
#include "kf/dates.h"
#include "kf/edit.h"
#include "kf/help.h"
#include "kf/message_box.h"
#include "kf/pasw.h"
#include "kf/program_dir.h"
#include "kf/program_files.h"
#include "kf/run_folder.h"
#include "kf/script_set_names.h"
#include "kf/tz_edit.h"
#include "kf/tz_grid.h"
#include "kf/url_label.h"
#include "kf/window_style.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

constexpr const char* kMakerSite = "http://www.morvale.com/";
constexpr std::int32_t kArchiveKey = 517204938;

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QRect place,
                        int helpContext) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setCursor(Qt::PointingHandCursor);
    SetHelpContext(button, helpContext);
    return button;
}

std::string CleanPath(const std::string& path) {
    return QDir::cleanPath(QString::fromLocal8Bit(path.c_str())).toLocal8Bit().toStdString();
}

}  // namespace

TForm1::TForm1(Tdmod& dm, TUpdateSettings update, QWidget* parent)
    : QDialog(parent), dmod(dm), update_(std::move(update)) {
    setObjectName("Form1");
    MakeFixedDialog(this, 341, 264, true);
    CreateCopyItems();
    CreateControls();
    SetUpBaja();
    InstallContextHelp(this);
}

TForm1::~TForm1() {
    FormClose();
}

void TForm1::CreateControls() {
    TzGrid1 = new TTzGrid(this);
    TzGrid1->setObjectName("TzGrid1");
    TzGrid1->setGeometry(8, 8, 324, 169);
    TzGrid1->SetColumns({{"User Name", "username", 166, true}, {"Service", "service", 125, true}});
    TzGrid1->SetEditing(false);
    TzGrid1->SetHideDeleted(true);
    TzGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TzGrid1->OnDrawDataCell = [this](TTzGrid& grid, QPainter& canvas, const QRect& rect,
                                     const TColumn& field) {
        TzGrid1DrawDataCell(grid, canvas, rect, field);
    };
    QObject::connect(TzGrid1, &TTzGrid::doubleClicked, this, [this] { connect(); });
    SetHelpContext(TzGrid1, 1);
    CreateGridMenu();

    TzEdit1 = new TTzEdit(this);
    TzEdit1->setObjectName("TzEdit1");
    TzEdit1->setGeometry(8, 181, 324, 19);
    TzEdit1->setReadOnly(true);
    TzEdit1->SetFlat(true);
    SetHelpContext(TzEdit1, 2);

    editbutton = MakeButton(this, "editbutton", "&Edit List", QRect(69, 214, 75, 25), 3);
    QObject::connect(editbutton, &QPushButton::clicked, this, [this] { editbuttonClick(); });
    save = MakeButton(this, "save", "&Connect", QRect(197, 214, 75, 25), 4);
    save->setDefault(true);
    QObject::connect(save, &QPushButton::clicked, this, [this] { connect(); });

    bajando = new QLabel("Actualizing information...", this);
    bajando->setObjectName("bajando");
    bajando->setGeometry(66, 96, 209, 65);
    bajando->setAlignment(Qt::AlignCenter);
    bajando->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bajando->setLineWidth(2);
    bajando->setStyleSheet(
        "QLabel { color: navy; background: aqua; font-weight: bold; "
        "border-width: 2px; border-style: outset inset; border-color: silver gray; }");
    bajando->hide();

    mensaje = new QFrame(this);
    mensaje->setObjectName("mensaje");
    mensaje->setGeometry(71, 70, 199, 60);
    Image1 = new QLabel(mensaje);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, 198, 59);
    Image1->setPixmap(LoadBitmapResource("WELCOME"));
    mensaje->hide();

    UrlLabel1 = new TUrlLabel(this);
    UrlLabel1->setObjectName("UrlLabel1");
    UrlLabel1->setGeometry(95, 247, 152, 13);
    UrlLabel1->setText("Morvale Software");
    UrlLabel1->setAlignment(Qt::AlignCenter);
    // Palette and font, not a style sheet: a style sheet would reach the label's tooltip too.
    QPalette yellow = UrlLabel1->palette();
    yellow.setColor(QPalette::WindowText, Qt::yellow);
    UrlLabel1->setPalette(yellow);
    QFont bold = UrlLabel1->font();
    bold.setBold(true);
    UrlLabel1->setFont(bold);
    UrlLabel1->setToolTip("Click to connect with Morvale website");
    UrlLabel1->SetUrl(kMakerSite);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(355);
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    setTabOrder(TzGrid1, TzEdit1);
    setTabOrder(TzEdit1, editbutton);
    setTabOrder(editbutton, save);
}

// Title bars on X11 have no help button: the grid's menu is the mouse's way into help.
void TForm1::CreateGridMenu() {
    GridMenu = new QMenu(this);
    GridMenu->setObjectName("GridMenu");
    QAction* connectItem = GridMenu->addAction("&Connect");
    QObject::connect(connectItem, &QAction::triggered, this, [this] { connect(); });
    GridMenu->setDefaultAction(connectItem);
    QObject::connect(GridMenu->addAction("&Edit List"), &QAction::triggered, this,
                     [this] { editbuttonClick(); });
    GridMenu->addSeparator();
    GridMenu->addAction(CopyUserItem);
    GridMenu->addAction(CopyPasswordItem);
    GridMenu->addSeparator();
    QObject::connect(GridMenu->addAction("&Help\tF1"), &QAction::triggered, this,
                     [] { HelpFile::ShowTopic("IDH_0"); });
    TzGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The right button's press has already selected the row under it.
    QObject::connect(TzGrid1, &QWidget::customContextMenuRequested, this,
                     [this](QPoint at) { GridMenu->popup(TzGrid1->viewport()->mapToGlobal(at)); });
}

void TForm1::SetUpCompress() {
    Compress1.SetMakeDirectories(false);
    Compress1.SetExceptionOnFileError(false);
    Compress1.SetCheckSpaceBeforeExpand(false);
    Compress1.SetKey(kArchiveKey);
    // Entries must land inside the private temporary folder and nowhere else, and never on
    // the program's own files there.
    Compress1.OnCheckFile = [this](std::string& path, TCProcessMode) {
        const std::string folder = CleanPath(GetTempDir()) + "/";
        const std::string normal = CleanPath(path);
        const bool inside = normal.size() > folder.size() && normal.rfind(folder, 0) == 0 &&
                            normal.find('/', folder.size()) == std::string::npos;
        if (!inside || IsProgramTempFile(std::string_view(normal).substr(folder.size())))
            path.clear();
    };
}

bool TForm1::FormCreate() {
    QDir::setCurrent(QString::fromLocal8Bit(ProgramDir().c_str()));
    // Dates are read with four-digit years from the first record on.
    DateLib::SetCentury(true);
    TTzDbf& table = dmod.misdatos;
    table.SetDbfFileName(kTableFileName);
    // The list's lock first: a second start leaves the private folder of the running program
    // as it is.
    if (!OpenList()) return false;
    std::string temp;
    try {
        temp = GetTempDir();
    } catch (const Exception& e) {
        StartFailed(e.message());
        return false;
    }
    // The index lives in memory, as the table does: it holds the user names.
    State.IndexPath = temp + std::string(kIndexFileName);
    table.IndexOn("service + username", State.IndexPath);
    table.GoTop();
    State.AccessPassword = TrimControl(table.GetCField("pw"));
    // A sealed list was opened with the access password: it is not asked again.
    if (State.AcceptedPassword != State.AccessPassword) State.AcceptedPassword.clear();
    State.PagePath = temp + std::string(kPageFileName);
    setWindowTitle(FromWindows1252(ApplicationTitle()));
    HelpFile::SetFileName(ProgramDir() + kHelpFileName);
    TzGrid1->SetDataSource(&table);
    TzGrid1->SelectShownRow();
    TzEdit1->SetDataSource(&table, "notes");
    SetUpCompress();
    if (!abrelistserv()) return false;
    StartBrowserLogin();
    if (table.RecCount() == 0) Timer1->start();
    return true;
}

bool TForm1::abrelistserv() {
    std::string reason = kMissingFilesText;
    if (expandeFiles(false)) {
        State.ServiceList.clear();
        // In name order, whatever case, as a Windows folder lists them: the service menu
        // shows them so.
        const QStringList names = QDir::current().entryList(
            {"*.sub"}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names)
            State.ServiceList.push_back(name.toLocal8Bit().toStdString());
        if (!State.ServiceList.empty()) return true;
        reason = "There is no connection script available!";
    }
    StartFailed(reason);
    return false;
}

void TForm1::StartFailed(const std::string& reason) {
    MessageBox(reason + "\r\nThe program must be closed.", MsgIcon::Error);
}

std::string TForm1::GetTempDir() {
    return RunFolder();
}

void TForm1::SafeGo(std::int32_t n) {
    kf::SafeGo(dmod.misdatos, n);
}

void TForm1::Timer1Timer() {
    Timer1->stop();
    mensaje->show();
    TzGrid1->hide();
    TzEdit1->hide();
    editbutton->setFocus();
}

void TForm1::TzGrid1DrawDataCell(TTzGrid& grid, QPainter& canvas, const QRect& rect,
                                 const TColumn& field) {
    DrawDueCell(grid, canvas, rect, field);
}

void TForm1::FormPaint(QWidget* window) {
    PaintBackground(window);
}

void TForm1::paintEvent(QPaintEvent*) {
    FormPaint(this);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // The main window has no Cancel button: Escape must not end the program.
    if (event->matches(QKeySequence::Cancel)) return;
    // Letters typed anywhere in the window look up an account in the list.
    if (TzGrid1->isVisible() && TTzGrid::IsLookupKey(*event)) {
        TzGrid1->setFocus();
        QApplication::sendEvent(TzGrid1, event);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm1::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TForm1::FormClose() {
    if (closed_) return;
    closed_ = true;
    ClearCopiedText();
    deletesignup();
    State.ServiceList.clear();
    for (const auto& file : State.ExpandedFiles) std::remove(file.c_str());
    State.ExpandedFiles.clear();
    State.ArchiveEntries.clear();
    State.PageTemplate.reset();
    // A change whose saving failed is tried once more.
    if (State.Keeper) State.Keeper->Commit();
    dmod.misdatos.SetActive(false);
    RemoveRunFolder();
}

void TForm1::deletesignup() {
    if (State.PagePath.empty()) return;
    try {
        WritePage({"Dummy"});
    } catch (const Exception&) {
        // Removing it below is what matters.
    }
    std::remove(State.PagePath.c_str());
}

bool TForm1::autorizacion() {
    if (!Authorize(State, this)) return false;
    SealOlderList();
    return true;
}

void TForm1::editbuttonClick() {
    if (!autorizacion()) return;
    TzGrid1->show();
    TzEdit1->show();
    mensaje->hide();
    Tfedit fedit(*this, State, dmod.misdatos);
    fedit.exec();
    // The editor may leave a deleted account current, which this grid does not show.
    TzGrid1->SelectShownRow();
}

}  // namespace kf
