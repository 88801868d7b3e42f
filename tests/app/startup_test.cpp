#include <sys/wait.h>
#include <unistd.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app_fixture.h"
#include "kf/compress.h"
#include "kf/edit.h"
#include "kf/keyfarer.h"
#include "kf/tz_edit.h"
#include "kf/tz_grid.h"

namespace kf::test {
namespace {

using StartupTest = AppFixture;

TEST_F(StartupTest, FirstStartCreatesTableAndShowsWelcomeLater) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(std::filesystem::file_size(program_.file("data.dbf")), 258u);
    EXPECT_TRUE(boxes_.empty());
    QTimer& timer = *Child<QTimer>(*form_, "Timer1");
    const QFrame& welcome = *Child<QFrame>(*form_, "mensaje");
    const TTzGrid& grid = *Child<TTzGrid>(*form_, "TzGrid1");
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 355);
    QCoreApplication::processEvents();
    EXPECT_FALSE(welcome.isVisible());
    EXPECT_TRUE(grid.isVisible());
    // The timer is driven rather than waited for: it comes due at once.
    timer.setInterval(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer.isActive(); }, 5000));
    EXPECT_TRUE(welcome.isVisible());
    EXPECT_FALSE(grid.isVisible());
    EXPECT_FALSE(Child<TTzEdit>(*form_, "TzEdit1")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Child<QPushButton>(*form_, "editbutton"));

    AnswerNextDialog<Tfedit>([](Tfedit& editor) { editor.close(); });
    form_->editbuttonClick();
    EXPECT_FALSE(welcome.isVisible());
    EXPECT_TRUE(grid.isVisible());
}

TEST_F(StartupTest, TableWithAccountsShowsGridAndFirstPassword) {
    WriteFileBytes(program_.file("Bank.sub"), "");
    MakeTable({{"zed", "p1", "hotmail", DaysAgo(1), "60", "note z", ""},
               {"amy", "p2", "demo", DaysAgo(1), "", "note a", "secret"}});
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Child<QTimer>(*form_, "Timer1")->isActive());
    EXPECT_EQ(Child<TTzGrid>(*form_, "TzGrid1")->RowCount(), 2);
    EXPECT_EQ(form_->windowTitle(), "Morvale Keyfarer 1.0");
    EXPECT_EQ(State().PagePath, TempFolder() + "signup.html");
    // In name order, whatever case, as a Windows folder lists them.
    EXPECT_EQ(State().ServiceList, (std::vector<std::string>{"Bank.sub", "demo.sub", "github.sub",
                                                             "hotmail.sub", "yahoo.sub"}));
    // The index lives in memory, as the table does: it holds the user names.
    EXPECT_FALSE(std::filesystem::exists(TempFolder() + "index.ndx"));
    // In index order demo/amy comes first: only its pw is the access password.
    EXPECT_EQ(State().AccessPassword, "secret");
    dmod_->misdatos.GoTop();
    EXPECT_EQ(TrimControl(dmod_->misdatos.GetCField("username")), "amy");
    EXPECT_EQ(Child<TTzEdit>(*form_, "TzEdit1")->text(), "note a");
}

TEST_F(StartupTest, PasswordOnlyInALaterRecordIsNoPassword) {
    MakeTable(
        {{"zed", "p1", "hotmail", "", "", "", "hidden"}, {"amy", "p2", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(State().AccessPassword, "");
    EXPECT_TRUE(form_->autorizacion());
}

TEST_F(StartupTest, MissingFilesEndTheProgramWithItsMessage) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> damage;
        std::string text;
    };
    const std::string missing =
        "Some files are missing. Please reinstall the program.\r\nThe program must be closed.";
    const Case cases[] = {
        {"no data.idx", [](const TempDir& p) { std::filesystem::remove(p.file("data.idx")); },
         missing},
        {"no template entry",
         [](const TempDir& p) {
             WriteFileBytes(p.file("other.txt"), "hello");
             TCompress writer;
             writer.SetKey(517204938);
             writer.CompressFiles(p.file("data.idx"), {{p.file("other.txt"), "other.txt"}});
         },
         missing},
        {"no scripts",
         [](const TempDir& p) {
             for (const auto& e : std::filesystem::directory_iterator(p.path()))
                 if (e.path().extension() == ".sub") std::filesystem::remove(e.path());
         },
         "There is no connection script available!\r\nThe program must be closed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayProgramFolder();
        boxes_.clear();
        c.damage(program_);
        EXPECT_EQ(RunKeyfarer(), 0);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.text);
        EXPECT_EQ(boxes_[0].icon, MsgIcon::Error);
        EXPECT_EQ(boxes_[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(boxes_[0].caption, "Morvale Keyfarer 1.0");
        EXPECT_TRUE(RunFolders().empty()) << "the run's folder went with it";
    }
}

TEST_F(StartupTest, SafeGoFallsBackToFirstRecord) {
    MakeTable({{"a", "", "demo", "", "", "", ""}, {"b", "", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    struct Case {
        std::int32_t n;
        std::int64_t expected;
    };
    for (Case c : {Case{2, 2}, Case{0, 1}, Case{-5, 1}, Case{3, 1}, Case{1, 1}}) {
        dmod_->misdatos.Go(2);
        form_->SafeGo(c.n);
        EXPECT_EQ(dmod_->misdatos.RecNo(), c.expected) << c.n;
    }
}

TEST_F(StartupTest, ClosingRemovesPageExpandedFilesAndIndex) {
    MakeTable({{"joe", "pw", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    form_->connect();
    const std::string temp = TempFolder();
    ASSERT_TRUE(std::filesystem::exists(temp + "signup.html"));
    ASSERT_TRUE(std::filesystem::exists(temp + "kfconnect.css"));
    ASSERT_TRUE(std::filesystem::exists(temp + "kfconnect.svg"));
    form_->close();
    for (const char* name : {"signup.html", "kfconnect.css", "kfconnect.svg", "index.ndx"})
        EXPECT_FALSE(std::filesystem::exists(temp + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(temp)) << "the run's folder goes too";
    EXPECT_FALSE(dmod_->misdatos.Active());
}

// An engine error ends the program with its code after the "Program halted." box, and the
// page with the password does not outlive it.
TEST_F(StartupTest, EngineErrorRemovesThePageAndEndsWithItsCode) {
    MakeTable({{"joe", "pw", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    form_->connect();
    const std::string page = TempFolder() + "signup.html";
    ASSERT_TRUE(std::filesystem::exists(page));
    const pid_t child = fork();
    if (child == 0) {
        InstallEngineHooks();
        boxes_.AnswerWith([](const MessageBoxRequest& r) {
            const bool halted =
                r.caption == "Program halted." && r.text.rfind("Field 'nosuch' not in", 0) == 0 &&
                r.text.find("\r\nError # 220 (Invalid parameter)") != std::string::npos;
            if (!halted) _exit(1);
            return MsgResult::Ok;
        });
        dmod_->misdatos.GetCField("nosuch");
        _exit(2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 220);
    EXPECT_FALSE(std::filesystem::exists(page));
}

}  // namespace
}  // namespace kf::test
