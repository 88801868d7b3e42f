#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>

#include "app_fixture.h"
#include "file_size_cap.h"
#include "kf/compress.h"
#include "kf/script_merge.h"
#include "kf/tz_grid.h"

namespace kf::test {
namespace {

using ConnectTest = AppFixture;

// The template as shipped, with the script merged at its marker line.
std::string ExpectedPage(const std::string& user, const std::string& pass) {
    const TextLines templ = SplitLines(ReadFileBytes(KF_SOURCE_DIR "/data/scriptset/signup.tpl"));
    TextLines page;
    for (const auto& line : templ) {
        const auto m = line.find("###");
        if (m == std::string::npos) {
            page.push_back(line);
            continue;
        }
        page.push_back(line.substr(0, m));
        for (const auto& s : SplitLines(ReadFileBytes(KF_SOURCE_DIR "/data/scriptset/demo.sub")))
            page.push_back(SubstituteLine(s, user, pass));
        page.push_back(line.substr(m + 6));
    }
    return JoinLinesCrLf(page);
}

TEST_F(ConnectTest, EmptyTableSaysSo) {
    ASSERT_TRUE(Start());
    form_->connect();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "There are no records in database!");
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Error);
    EXPECT_TRUE(opened_.empty());
}

TEST_F(ConnectTest, MissingScriptIsNamedAndNothingChanges) {
    MakeTable({{"joe", "pw", "  nosuch  ", DaysAgo(10), "", "", ""}});
    ASSERT_TRUE(Start());
    form_->connect();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "\"nosuch.sub\" submission script does not exist!");
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Error);
    EXPECT_FALSE(std::filesystem::exists(TempFolder() + "signup.html"));
    dmod_->misdatos.GoTop();
    EXPECT_EQ(dmod_->misdatos.GetDField("date"), DaysAgo(10));
    EXPECT_TRUE(opened_.empty());
}

TEST_F(ConnectTest, GoodAccountWritesThePageAndStoresToday) {
    MakeTable({{" joe ", "p\"&<w", "demo", DaysAgo(10), "", "", ""}});
    ASSERT_TRUE(Start());
    form_->connect();
    EXPECT_TRUE(boxes_.empty());
    const std::string page = TempFolder() + "signup.html";
    ASSERT_EQ(opened_, std::vector<std::string>{page});
    EXPECT_EQ(ReadFileBytes(page), ExpectedPage("joe", "p\"&<w"));
    EXPECT_NE(ReadFileBytes(page).find("value=\"p&quot;&amp;&lt;w\""), std::string::npos);
    EXPECT_EQ(State().VersionCode, "001");
    struct stat st {};
    ASSERT_EQ(stat(page.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The date reached the file: a fresh start reads it back.
    form_.reset();
    dmod_.reset();
    ASSERT_TRUE(Start());
    EXPECT_EQ(dmod_->misdatos.GetDField("date"), DateLib::Format(Today()));
}

TEST_F(ConnectTest, DoubleClickConnectsThatRow) {
    MakeTable({{"first", "a", "demo", "", "", "", ""},
               {"second", "b", "demo", "", "", "", ""},
               {"third", "c", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    TTzGrid* grid = Child<TTzGrid>(*form_, "TzGrid1");
    ASSERT_EQ(grid->RowCount(), 3);
    const QPoint second = grid->CellRect(1, 0).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(ReadFileBytes(opened_[0]), ExpectedPage("second", "b"));
}

TEST_F(ConnectTest, TemplateThatCannotBeReadAgainRefusesTheConnection) {
    MakeTable({{"joe", "pw", "demo", "", "", "", ""}, {"ann", "secret2", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    form_->connect();
    ASSERT_EQ(opened_.size(), 1u);
    std::filesystem::remove(program_.file("data.idx"));
    form_->deletesignup();
    dmod_->misdatos.Go(2);
    form_->connect();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Some files are missing. Please reinstall the program.");
    EXPECT_EQ(opened_.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(TempFolder() + "signup.html"));
}

TEST_F(ConnectTest, EntriesOutsideTheTemporaryFolderAreSkipped) {
    const std::string outside = runtime_.file("escaped.txt");
    WriteFileBytes(program_.file("signup.tpl"), "<html>\r\n###001\r\n</html>\r\n");
    WriteFileBytes(program_.file("evil.txt"), "evil");
    TCompress writer;
    writer.SetKey(517204938);
    writer.CompressFiles(program_.file("data.idx"), {{program_.file("signup.tpl"), "signup.tpl"},
                                                     {program_.file("evil.txt"), "..\\escaped.txt"},
                                                     {program_.file("evil.txt"), "\\" + outside},
                                                     {program_.file("evil.txt"), "inside.txt"}});
    MakeTable({{"joe", "pw", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    form_->connect();
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(TempFolder() + "inside.txt"));
    EXPECT_EQ(State().ExpandedFiles, std::set<std::string>{TempFolder() + "inside.txt"});
}

// A service that names a path has no script, whatever file lies there: a script planted
// elsewhere must not receive the account.
TEST_F(ConnectTest, ServiceThatIsAPathHasNoScript) {
    WriteFileBytes(runtime_.file("x.sub"), "<username> <password>");
    WriteFileBytes(program_.file("x"), "<username> <password>");
    const std::string services[] = {
        "../" + runtime_.path().filename().string() + "/x",  // beside the program folder
        runtime_.file("x"),                                  // rooted
        std::string("x\0", 2) + "y",                         // cut short at the 0 byte
    };
    for (const std::string& service : services) {
        SCOPED_TRACE(service);
        ASSERT_LE(service.size(), 30u);
        form_.reset();
        dmod_.reset();
        boxes_.clear();
        std::filesystem::remove(program_.file("data.dbf"));
        MakeTable({{"joe", "pw", service, "", "", "", ""}});
        ASSERT_TRUE(Start());
        std::string file;
        EXPECT_FALSE(form_->validscript(file));
        EXPECT_EQ(file, service + ".sub");
        form_->connect();
        ASSERT_EQ(boxes_.size(), 2u);
        for (const auto& box : boxes_)
            EXPECT_EQ(box.text, "\"" + service + ".sub\" submission script does not exist!");
        EXPECT_TRUE(opened_.empty());
        EXPECT_FALSE(std::filesystem::exists(TempFolder() + "signup.html"));
    }
}

// The service "Caf\xE9" (Windows-1252, as the table holds it) has its script in the UTF-8
// file name "Caf\u00E9.sub".
TEST_F(ConnectTest, AServiceBeyondAsciiFindsItsScript) {
    WriteFileBytes(program_.file("Caf\u00E9.sub"), ReadFileBytes(program_.file("demo.sub")));
    MakeTable({{"joe", "pw", "Caf\xE9", "", "", "", ""}});
    ASSERT_TRUE(Start());
    std::string file;
    EXPECT_TRUE(form_->validscript(file));
    EXPECT_EQ(file, "Caf\u00E9.sub");
    form_->connect();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(opened_.size(), 1u);
}

// A temporary folder that is full: the disk error is said as such, and no file is left
// half written.
TEST_F(ConnectTest, WriteFailureWhileExpandingIsADiskErrorAndLeavesNoPartialFile) {
    MakeTable({{"joe", "pw", "demo", DaysAgo(3), "", "", ""}});
    ASSERT_TRUE(Start());
    const std::string temp = TempFolder();
    const std::string said = runtime_.file("said.txt");
    const pid_t child = fork();
    if (child == 0) {
        {
            FileSizeCap full(16);  // every file stops at 16 bytes, as on a full disk
            form_->connect();
        }
        std::string texts;
        for (const auto& box : boxes_) texts += box.text + "\n";
        WriteFileBytes(said, texts);
        _exit(opened_.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the page was opened";
    EXPECT_EQ(ReadFileBytes(said), "Disk write error (probable cause: Disk Full).\n");
    for (const char* name : {"kfconnect.css", "kfconnect.svg", "signup.html"})
        EXPECT_FALSE(std::filesystem::exists(temp + name)) << name;
    dmod_->misdatos.GoTop();
    EXPECT_EQ(dmod_->misdatos.GetDField("date"), DaysAgo(3));
}

}  // namespace
}  // namespace kf::test
