#include <sys/stat.h>

#include <QTest>
#include <filesystem>

#include "app_fixture.h"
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
    EXPECT_EQ(form_->VersionCode, "001");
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
    TTzGrid* grid = form_->TzGrid1;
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
    EXPECT_EQ(form_->ExpandedFiles, std::set<std::string>{TempFolder() + "inside.txt"});
}

}  // namespace
}  // namespace kf::test
