#include <sys/stat.h>

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

#include "file_size_cap.h"
#include "kf/product_icon.h"
#include "kf/setup_payload.h"
#include "other_user.h"
#include "setup_fixture.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;

using SetupDialogTest = SetupFixture;

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

TEST_F(SetupDialogTest, ShowsItsItemsCentredWithInstallAsDefault) {
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    EXPECT_EQ(dialog->objectName(), "DIALOG_1");
    EXPECT_EQ(dialog->windowTitle(), "Setup of Morvale Keyfarer");
    EXPECT_EQ(dialog->titleLabel()->text(), "Setup of Morvale Keyfarer 1.0");
    QFont font = dialog->titleLabel()->font();
    EXPECT_EQ(font.family(), "Times New Roman");
    EXPECT_TRUE(font.bold());
    EXPECT_LE(font.pixelSize(), 22 * dialog->logicalDpiY() / 72);
    EXPECT_EQ(dialog->findChild<QLabel*>("100")->text(), "Default &Path:");
    EXPECT_EQ(dialog->folderEdit()->text().toStdString(), Dir("home/data") + "Keyfarer");
    EXPECT_EQ(dialog->browseButton()->text(), "&Browse");
    EXPECT_EQ(dialog->exitButton()->text(), "E&xit");
    EXPECT_EQ(dialog->installButton()->text(), "&Install");
    EXPECT_TRUE(dialog->installButton()->isDefault());
    EXPECT_EQ(dialog->focusWidget(), dialog->installButton());
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(dialog->pos(), QPoint((screen.width() - dialog->width()) / 2,
                                    (screen.height() - dialog->height()) / 2));
    // The product's icon, on the frame and beside the title.
    const QImage icon = ProductIcon().pixmap(32, 32).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(dialog->windowIcon().pixmap(32, 32).toImage(), icon);
    EXPECT_EQ(dialog->findChild<QLabel*>("XID")->pixmap().toImage(), icon);
}

// The title in one line, as large as fits up to 22 points, clear of the icon and ending
// where Browse ends.
TEST_F(SetupDialogTest, TitleFitsOnOneLine) {
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    QLabel* title = dialog->titleLabel();
    EXPECT_FALSE(title->wordWrap());
    const int width = title->contentsRect().width();
    QFont font = title->font();
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(title->text()), width);
    if (font.pixelSize() < 22 * dialog->logicalDpiY() / 72) {
        font.setPixelSize(font.pixelSize() + 1);
        EXPECT_GT(QFontMetrics(font).horizontalAdvance(title->text()), width);
    }
    EXPECT_GE(title->fontInfo().pixelSize(), 20);
    EXPECT_FALSE(title->geometry().intersects(dialog->findChild<QLabel*>("XID")->geometry()));
    EXPECT_EQ(title->geometry().right(), dialog->browseButton()->geometry().right());
}

TEST_F(SetupDialogTest, InstallCopiesThePayloadCreatesShortcutsAndCloses) {
    fs::permissions(SetupFolder() + "keyfarer.exe", fs::perms::owner_exec, fs::perm_options::add);
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    std::string target = Dir("deep/er/Keyfarer");
    Install(*dialog, target);

    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, kInstalledText);
    EXPECT_EQ(messages_[0].caption, "Confirmation");
    EXPECT_EQ(messages_[0].buttons, MsgButtons::YesNo);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), SetupDialog::kExitResult);
    EXPECT_TRUE(started_.empty());
    for (const auto& [name, bytes] : payload_)
        EXPECT_EQ(ReadFileBytes(target + name), bytes) << name;
    // The three lines of the record, then the files installed.
    std::vector<std::string> record = {Group(), target, target};
    for (const auto& name : PayloadFiles(SetupFolder())) record.push_back(name);
    EXPECT_EQ(ReadFileBytes(target + "uninst"), Lines(record));
    for (const auto& [file, name] :
         {std::pair{"keyfarer.exe", "Keyfarer 1.0"}, std::pair{"uninst.exe", "Uninstaller"}}) {
        std::string entry = ReadFileBytes(Group() + "/" + name + ".desktop");
        EXPECT_NE(entry.find("Name=" + std::string(name) + "\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("Exec=\"" + target + file + "\"\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("Path=" + target + "\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("\nComment="), std::string::npos) << entry;
        EXPECT_NE(entry.find("\nCategories=Utility;\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("\nIcon=" + target + "keyfarer.png\n"), std::string::npos) << entry;
    }
    EXPECT_EQ(ReadFileBytes(target + "keyfarer.png"),
              ReadFileBytes(KF_SOURCE_DIR "/data/keyfarer.png"));
    // The desktop entry can start the installed program.
    EXPECT_NE(fs::status(target + "keyfarer.exe").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_FALSE(dialog->barVisible());
    EXPECT_EQ(dialog->barRight(), 330);
    // Setup's own folder is tidied only when setup ends.
    EXPECT_TRUE(fs::exists(SetupFolder() + "keyfarer.exe"));
}

// Under any umask, and over files and folders others could write: what setup installs only
// its owner may change, and the accounts already there stay as they are.
TEST_F(SetupDialogTest, InstallsNothingOthersCanWriteAndLeavesTheAccountsAlone) {
    const std::string target = Dir("open/Keyfarer");
    fs::create_directories(target);
    fs::permissions(target, fs::perms::all);
    WriteFileBytes(target + "a.sub", "planted");
    fs::permissions(target + "a.sub", fs::perms::all);
    const std::string accounts = "the scrambled accounts";
    WriteFileBytes(target + "data.dbf", accounts);
    fs::permissions(target + "data.dbf", fs::perms::owner_read | fs::perms::owner_write);
    for (const auto& [name, bytes] : payload_)
        fs::permissions(SetupFolder() + name, fs::perms::all);
    const mode_t old = ::umask(0);
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    Install(*dialog, target);
    ::umask(old);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, kInstalledText);

    const auto writableByOthers = fs::perms::group_write | fs::perms::others_write;
    std::vector<fs::path> installed = {target, Dir("home/data") + "applications", Group()};
    for (const auto& entry : fs::directory_iterator(target)) installed.push_back(entry.path());
    for (const auto& entry : fs::directory_iterator(Group())) installed.push_back(entry.path());
    for (const fs::path& path : installed)
        EXPECT_EQ(fs::status(path).permissions() & writableByOthers, fs::perms::none) << path;
    EXPECT_EQ(ReadFileBytes(target + "a.sub"), "<form>a</form>");
    EXPECT_EQ(ReadFileBytes(target + "data.dbf"), accounts);
    EXPECT_EQ(fs::status(target + "data.dbf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

uid_t OwnerOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_uid;
}

std::string NotYoursAloneText(const std::string& path) {
    return "Setup cannot make " + path +
           " yours alone: it is a link, belongs to another user, or its permissions cannot be "
           "changed. The installation is aborted!";
}

// What a refusal of the install folder leaves: one error box naming it, the dialog open
// without its bar, nothing copied or made.
void ExpectRefused(const MessageBoxRecorder& messages, const SetupDialog& dialog,
                   const std::string& target, const std::string& group) {
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, NotYoursAloneText(target));
    EXPECT_EQ(messages[0].caption, "Error");
    EXPECT_EQ(messages[0].buttons, MsgButtons::Ok);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.barVisible());
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_FALSE(fs::exists(group));
}

// A folder another user made beforehand, open to all or not, is refused before anything goes
// into it, and left as it was.
TEST_F(SetupDialogTest, RefusesAFolderOfAnotherUser) {
    if (!CanGiveToOtherUser()) GTEST_SKIP() << kNoOtherUser;
    const fs::perms readable = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
    for (const fs::perms mode : {fs::perms::all, readable}) {
        SCOPED_TRACE(static_cast<int>(mode));
        messages_.clear();
        const std::string target = Dir("taken" + std::to_string(static_cast<int>(mode)));
        fs::create_directories(target);
        fs::permissions(target, mode);
        ASSERT_TRUE(GiveToOtherUser(target));
        const uid_t other = OwnerOf(target);
        auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
        Install(*dialog, target);
        ExpectRefused(messages_, *dialog, target, Group());
        EXPECT_EQ(OwnerOf(target), other);
        EXPECT_EQ(fs::status(target).permissions(), mode);
    }
    EXPECT_TRUE(started_.empty());
}

TEST_F(SetupDialogTest, RefusesALinkInPlaceOfTheFolder) {
    const std::string target = Dir("taken/Keyfarer");
    fs::create_directories(Dir("ours"));
    fs::create_directories(Dir("taken"));
    fs::create_directory_symlink(Dir("ours"), Dir("taken") + "Keyfarer");
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    Install(*dialog, target);
    ExpectRefused(messages_, *dialog, target, Group());
    EXPECT_TRUE(fs::is_symlink(Dir("taken") + "Keyfarer"));
}

// Inside a folder of the user's that was open to all, a program file another user left there
// is replaced by the user's own: nothing of theirs stays among the installed files.
TEST_F(SetupDialogTest, ReplacesAnInstalledFileOfAnotherUser) {
    if (!CanGiveToOtherUser()) GTEST_SKIP() << kNoOtherUser;
    const std::string target = Dir("open/Keyfarer");
    fs::create_directories(target);
    fs::permissions(target, fs::perms::all);
    WriteFileBytes(target + "uninst.exe", "planted");
    fs::permissions(target + "uninst.exe", fs::perms::all);
    ASSERT_TRUE(GiveToOtherUser(target + "uninst.exe"));
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    Install(*dialog, target);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, kInstalledText);
    EXPECT_EQ(ReadFileBytes(target + "uninst.exe"), "uninstaller");
    EXPECT_EQ(OwnerOf(target + "uninst.exe"), ::geteuid());
    EXPECT_EQ(fs::status(target + "uninst.exe").permissions() &
                  (fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
}

std::string UnsafeFolderText(const std::string& folder) {
    return "Other users can change the folder " + folder +
           ": it is writable by them, belongs to one of them, or is a link. Setup puts nothing "
           "below it. The installation is aborted!";
}

// A folder above the install folder or the menu group that others can write, and a link on
// the way to either: refused before anything is made or copied.
TEST_F(SetupDialogTest, RefusesWhatOthersCouldChangeAboveTheFolders) {
    struct Case {
        const char* name;
        std::string target;
        fs::path refused;  // the folder named
        std::function<void()> plant;
    };
    const std::vector<Case> cases = {
        {"an install folder's parent writable by all", Dir("open") + "Keyfarer",
         root_.path() / "open",
         [this] {
             fs::create_directories(Dir("open"));
             fs::permissions(Dir("open"), fs::perms::all);
         }},
        {"a link on the way to the install folder", Dir("link") + "Keyfarer", root_.path() / "link",
         [this] {
             fs::create_directories(Dir("real"));
             fs::create_directory_symlink(Dir("real"), Dir("") + "link");
         }},
        {"the menu's parent writable by all", Dir("inst"), root_.path() / "home/data",
         [this] {
             fs::create_directories(Dir("home/data"));
             fs::permissions(Dir("home/data"), fs::perms::all);
         }},
        {"a link in place of the menu folder", Dir("inst"), root_.path() / "home/data/applications",
         [this] {
             fs::create_directories(Dir("home/data"));
             fs::create_directories(Dir("elsewhere"));
             fs::create_directory_symlink(Dir("elsewhere"), Dir("home/data") + "applications");
         }},
        {"Chromium's folder writable by all", Dir("inst"), root_.path() / "home/config/chromium",
         [this] {
             fs::create_directories(Dir("home/config/chromium"));
             fs::permissions(Dir("home/config/chromium"), fs::perms::all);
         }},
        {"a link in place of Firefox's folder", Dir("inst"), root_.path() / "home/.mozilla",
         [this] {
             fs::create_directories(Dir("elsewhere"));
             fs::create_directory_symlink(Dir("elsewhere"), Dir("home") + ".mozilla");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Dir("home"));
        fs::create_directories(Dir("home"));
        c.plant();
        messages_.clear();
        auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
        Install(*dialog, c.target);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text, UnsafeFolderText(c.refused.string()));
        EXPECT_EQ(messages_[0].caption, "Error");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->barVisible());
        EXPECT_FALSE(fs::exists(c.target));
        EXPECT_FALSE(fs::exists(Group()));
        for (const char* untouched : {"real", "elsewhere"})
            EXPECT_TRUE(!fs::exists(Dir(untouched)) || fs::is_empty(Dir(untouched))) << untouched;
    }
    EXPECT_TRUE(started_.empty());
}

// Links planted in place of the installed files, the record and the menu entries are
// replaced, not written through.
TEST_F(SetupDialogTest, FollowsNoPlantedLink) {
    const std::string target = Dir("inst");
    fs::create_directories(target);
    fs::create_directories(Group());
    const std::vector<std::string> planted = {target + "keyfarer.exe", target + "uninst",
                                              Group() + "/Keyfarer 1.0.desktop"};
    for (std::size_t i = 0; i < planted.size(); ++i) {
        const std::string victim = Dir("") + "victim" + std::to_string(i);
        WriteFileBytes(victim, "the user's own file");
        fs::create_symlink(victim, planted[i]);
    }
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    Install(*dialog, target);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, kInstalledText);
    for (std::size_t i = 0; i < planted.size(); ++i) {
        EXPECT_EQ(ReadFileBytes(Dir("") + "victim" + std::to_string(i)), "the user's own file");
        EXPECT_FALSE(fs::is_symlink(planted[i])) << planted[i];
    }
    EXPECT_EQ(ReadFileBytes(target + "keyfarer.exe"), payload_[0].second);
}

// Under umask 000 every folder setup makes, for the program and for the menu, is the user's
// alone.
TEST_F(SetupDialogTest, FoldersItMakesAreTheUsersAloneWhateverTheUmask) {
    const std::string target = Dir("new/deeper/Keyfarer");
    const mode_t old = ::umask(0);
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    Install(*dialog, target);
    ::umask(old);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, kInstalledText);
    for (const std::string& folder : {Dir("new"), Dir("new/deeper"), target, Dir("home"),
                                      Dir("home/data"), Dir("home/data/applications"), Group()})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
}

TEST_F(SetupDialogTest, AnsweringYesStartsTheInstalledProgram) {
    answer_ = MsgResult::Yes;
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    std::string target = Dir("inst");
    Install(*dialog, target);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0], (StartedProgram{target + "keyfarer.exe", {}, target}));
}

TEST_F(SetupDialogTest, AMissingPayloadFileStopsBeforeCopying) {
    fs::remove(SetupFolder() + "help.hlp");
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    Install(*dialog, Dir("inst"));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "Some file(s) are missing. The installation is aborted!");
    EXPECT_EQ(messages_[0].caption, "Warning");
    EXPECT_EQ(messages_[0].buttons, MsgButtons::Ok);
    EXPECT_FALSE(fs::exists(Dir("inst")));
    EXPECT_TRUE(spaceQueries_.empty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->barVisible());
}

TEST_F(SetupDialogTest, FreeSpaceBelowAMillionBytesStopsUnlessUnknown) {
    struct Case {
        std::int64_t freeSpace;
        bool stops;
    };
    for (const Case c : {Case{500'000, true}, Case{999'999, true}, Case{1, true},
                         Case{1'000'000, false}, Case{0, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.freeSpace);
        messages_.clear();
        spaceQueries_.clear();
        freeSpace_ = c.freeSpace;
        std::string target = Dir("space" + std::to_string(c.freeSpace));
        auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
        Install(*dialog, target);
        EXPECT_EQ(spaceQueries_, std::vector<std::string>{target});
        ASSERT_EQ(messages_.size(), 1u);
        if (c.stops) {
            EXPECT_EQ(messages_[0].text,
                      "The selected drive hasn''t enough free space to install the program!");
            EXPECT_EQ(messages_[0].caption, "Warning");
            EXPECT_FALSE(fs::exists(target));
            EXPECT_TRUE(dialog->isVisible());
        } else {
            EXPECT_EQ(messages_[0].caption, "Confirmation");
            EXPECT_TRUE(fs::exists(target + "help.hlp"));
        }
    }
}

TEST_F(SetupDialogTest, ACopyFailureReportsAndKeepsTheDialogAndBar) {
    std::vector<std::string> payload = FixedAndScripts();
    std::string target = Dir("inst");
    // A folder named like the third file cannot be replaced by a file.
    fs::create_directories(target + "data.idx");
    auto dialog = ShowDialog(payload);
    Install(*dialog, target);

    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "The installation failed!");
    EXPECT_EQ(messages_[0].caption, "Error");
    EXPECT_EQ(messages_[0].buttons, MsgButtons::Ok);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(fs::exists(target + "keyfarer.exe"));
    EXPECT_TRUE(fs::exists(target + "uninst.exe"));
    EXPECT_FALSE(fs::exists(target + "help.hlp"));
    EXPECT_FALSE(fs::exists(Group()));
    EXPECT_TRUE(dialog->barVisible());
    const auto files = static_cast<double>(payload.size());
    int right = static_cast<int>(std::lround(101 + 229.0 * 2 / files));
    EXPECT_EQ(dialog->barRight(), right);

    // The bar as painted: black frame, navy fill up to the right edge, white beyond.
    QImage image = dialog->grab().toImage();
    const QColor navy(0, 0, 128);
    EXPECT_EQ(image.pixelColor(100, 152), navy);
    EXPECT_EQ(image.pixelColor(right - 1, 167), navy);
    EXPECT_EQ(image.pixelColor(right, 160), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(100, 168), QColor(Qt::black));
    for (QPoint frame : {QPoint(99, 151), QPoint(330, 168), QPoint(99, 160), QPoint(330, 160),
                         QPoint(200, 151), QPoint(200, 168)})
        EXPECT_EQ(image.pixelColor(frame), QColor(Qt::black)) << frame.x() << "," << frame.y();
    EXPECT_NE(image.pixelColor(331, 160), QColor(Qt::black));
}

TEST_F(SetupDialogTest, TheBarGrowsFileByFileToThreeHundredThirty) {
    for (const char* name : {"c.sub", "d.sub", "e.sub"}) WriteFileBytes(SetupFolder() + name, name);
    std::vector<std::string> payload = PayloadFiles(SetupFolder());
    ASSERT_EQ(payload.size(), 13u);
    auto dialog = ShowDialog(payload);
    std::vector<int> painted;
    struct PaintSpy : QObject {
        SetupDialog* dialog;
        std::vector<int>* painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && dialog->barVisible())
                painted->push_back(dialog->barRight());
            return false;
        }
    } spy;
    spy.dialog = dialog.get();
    spy.painted = &painted;
    dialog->installEventFilter(&spy);
    Install(*dialog, Dir("inst"));

    std::vector<int> expected;
    for (int k = 1; k <= 13; ++k)
        expected.push_back(static_cast<int>(std::lround(101 + 229.0 * k / 13)));
    std::erase(painted, 101);
    EXPECT_EQ(painted, expected);
    EXPECT_EQ(expected.back(), 330);
}

TEST_F(SetupDialogTest, ATrailingSeparatorInstallsIntoTheSameFolder) {
    std::string folder = Dir("inst/Keyfarer");
    // A relative folder is taken from setup's folder.
    const std::pair<std::string, std::string> cases[] = {
        {Dir("inst") + "Keyfarer", folder},
        {folder, folder},
        {"rel/Keyfarer", SetupFolder() + "rel/Keyfarer/"}};
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        fs::remove_all(folder);
        auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
        Install(*dialog, typed);
        EXPECT_TRUE(fs::is_regular_file(expected + "keyfarer.exe"));
        EXPECT_EQ(ReadFileBytes(expected + "uninst").rfind(Lines({Group(), expected, expected}), 0),
                  0u);
    }
}

TEST_F(SetupDialogTest, InstallingIntoSetupsOwnFolderFailsWithoutTouchingThePayload) {
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    Install(*dialog, SetupFolder());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "The installation failed!");
    for (const auto& [name, bytes] : payload_)
        EXPECT_EQ(ReadFileBytes(SetupFolder() + name), bytes);
}

TEST_F(SetupDialogTest, BrowseAppendsKeyfarerToTheChosenFolder) {
    struct Case {
        std::string chosen;
        std::string shown;
    };
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    std::string selection = Dir("home/data") + "Keyfarer";
    for (const Case& c : {Case{"/srv/apps", "/srv/apps/Keyfarer"},
                          Case{"/srv/apps/", "/srv/apps/Keyfarer"}, Case{"/", "/Keyfarer"}}) {
        SCOPED_TRACE(c.chosen);
        browseRequests_.clear();
        browseAnswer_ = c.chosen;
        dialog->folderEdit()->setText("typed by hand");
        dialog->browseButton()->click();
        ASSERT_EQ(browseRequests_.size(), 1u);
        EXPECT_EQ(browseRequests_[0], std::pair(std::string("Browsing"), selection));
        EXPECT_EQ(dialog->folderEdit()->text().toStdString(), c.shown);
        selection = c.shown;
    }
    browseAnswer_.reset();
    dialog->browseButton()->click();
    EXPECT_EQ(dialog->folderEdit()->text().toStdString(), "/Keyfarer");
}

TEST_F(SetupDialogTest, ExitClosesTheDialogWithoutInstalling) {
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    dialog->exitButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), SetupDialog::kExitResult);
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(fs::exists(Dir("home/data") + "Keyfarer"));
}

TEST_F(SetupDialogTest, EscapeClosesTheDialogWithoutInstalling) {
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(fs::exists(Dir("home/data") + "Keyfarer"));
}

// A disk that fills up while the program is copied: the copy that was cut off is removed, so
// nothing that looks like an installed program, or an uninstaller, is left half written.
TEST_F(SetupDialogTest, AFullDiskLeavesNoCutOffFile) {
    WriteFileBytes(SetupFolder() + "uninst.exe", std::string(40000, 'u'));
    auto dialog = ShowDialog(PayloadFiles(SetupFolder()));
    std::string target = Dir("inst");
    {
        FileSizeCap full(30000);  // keyfarer.exe fits, uninst.exe does not
        Install(*dialog, target);
    }
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "The installation failed!");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(ReadFileBytes(target + "keyfarer.exe"), payload_[0].second);
    EXPECT_FALSE(fs::exists(target + "uninst.exe"));
    for (const auto& entry : fs::directory_iterator(target))
        EXPECT_EQ(ReadFileBytes(entry.path()),
                  ReadFileBytes(SetupFolder() + entry.path().filename().string()))
            << entry.path();
}

// The desktop's folder browser, as Browse opens it: on the proposed folder when it exists,
// else on its nearest existing parent, where accepting at once picks a real folder.
TEST_F(SetupDialogTest, TheBrowserOpensOnTheNearestExistingFolder) {
    const std::string deeper = (root_.path() / "exists/deeper").string();
    const std::string exists = (root_.path() / "exists").string();
    fs::create_directories(deeper);
    struct Case {
        std::string selection;
        std::string opens;
    };
    for (const Case& c :
         {Case{deeper + "/Keyfarer", deeper}, Case{exists + "/no/such/Keyfarer", exists},
          Case{deeper, deeper}, Case{deeper + "/", deeper}}) {
        SCOPED_TRACE(c.selection);
        QString shown;
        bool warned = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                warned = true;
                box->reject();
            } else if (auto* browser = qobject_cast<QFileDialog*>(modal)) {
                if (!shown.isEmpty()) return browser->reject();
                EXPECT_EQ(browser->windowTitle(), "Browsing");
                shown = browser->directory().absolutePath();
                QTest::keyClick(browser, Qt::Key_Return);
            }
        });
        timer.start(5);
        const std::optional<std::string> chosen =
            DesktopSetupHooks().browseFolder("Browsing", c.selection);
        timer.stop();
        EXPECT_EQ(shown.toStdString(), c.opens);
        EXPECT_FALSE(warned) << "Enter must not meet \"Directory not found\"";
        EXPECT_EQ(chosen, c.opens);
    }
}

}  // namespace
}  // namespace kf::test
