#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "update_fixture.h"

namespace kf::test {
namespace {

using UpdateTest = UpdateFixture;
using Paths = std::vector<std::string>;

const Paths kVersionOnly = {"/vers.txt"};
const Paths kBoth = {"/vers.txt", "/data.idx"};

TEST_F(UpdateTest, FetchesOnlyWhenTheLastCheckIsThirtyDaysAwayOrNoDate) {
    server_.Publish("vers.txt", "001\r\n");
    ASSERT_TRUE(Start());
    struct Case {
        std::string last;
        bool fetch;
    };
    const Case cases[] = {
        {DaysAgo(0), false},  {DaysAgo(29), false}, {DaysAgo(30), true},  {DaysAgo(-29), false},
        {DaysAgo(-30), true}, {DaysAgo(400), true}, {"not a date", true}, {"02/30/2024", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        SetLastAct(c.last);
        server_.ClearRequests();
        Connect();
        EXPECT_EQ(server_.Requests(), c.fetch ? kVersionOnly : Paths{});
        EXPECT_EQ(LastAct(), c.fetch ? DateLib::Format(Today()) : c.last);
        EXPECT_FALSE(form_->bajando->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(UpdateTest, FirstConnectionStoresTheDateWithoutFetching) {
    server_.Publish("vers.txt", "002\r\n");
    ASSERT_EQ(LastAct(), std::nullopt);
    StartAndConnect();
    EXPECT_EQ(form_->VersionCode, "001");
    EXPECT_EQ(LastAct(), DateLib::Format(Today()));
    EXPECT_EQ(server_.Requests(), Paths{});
}

TEST_F(UpdateTest, TheReplysFirstLineDecides) {
    // The archive on offer is no archive, so nothing is ever put in place here.
    server_.Publish("data.idx", "not an archive");
    const std::string archive = ProgramFile("data.idx");
    const std::string stale = DaysAgo(40);
    ASSERT_TRUE(Start());
    struct Case {
        std::string reply;
        Paths requests;
        bool dated;
    };
    const Case cases[] = {
        {"001\r\n", kVersionOnly, true},
        {"001\r\nmore\r\n", kVersionOnly, true},
        {"", kBoth, false},
        {"002\r\n", kBoth, false},
        {"002", kBoth, false},
        {"<!DOCTYPE HTML><html><head><title>Error response</title></head></html>\r\n", kVersionOnly,
         false},
        {"01\r\n", kVersionOnly, false},
        {"0010\r\n", kVersionOnly, false},
        {"\r\n002\r\n", kVersionOnly, false},
        {"001 \r\n", kVersionOnly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("reply \"" + c.reply + "\"");
        server_.Publish("vers.txt", c.reply);
        SetLastAct(stale);
        server_.ClearRequests();
        Connect();
        EXPECT_EQ(server_.Requests(), c.requests);
        EXPECT_EQ(LastAct(), c.dated ? DateLib::Format(Today()) : stale);
        EXPECT_TRUE(ProgramFile("data.idx") == archive);
        EXPECT_FALSE(std::filesystem::exists(program_.path() / "data.old"));
        EXPECT_EQ(StrayFiles(), Paths{});
    }
}

TEST_F(UpdateTest, UnusableDownloadsLeaveTheArchiveAsItWas) {
    const std::string good = ScriptSet(Template("002"));
    // A byte inside the template's packed data: listing still works, expanding does not.
    std::string flipped = good;
    flipped[good.size() / 3] = static_cast<char>(flipped[good.size() / 3] ^ 0x5A);
    // The template entry, first after the archive's header, claims nearly 2 GB: the decoder
    // would make that much before its checksum could fail.
    std::string huge = good;
    const std::size_t expandedSizeAt = 21 + 8;
    huge.replace(expandedSizeAt, 4, std::string("\xF0\xFF\xFF\x7F", 4));
    ASSERT_FALSE(Expands(flipped));
    ASSERT_TRUE(Expands(good));
    struct Case {
        std::string name;
        std::string body;
    };
    const Case cases[] = {
        {"text", "this is not an archive\r\n"},
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"damaged data", flipped},
        {"claims gigabytes", huge},
        {"no template entry", ScriptSet(Template("002"), "other.tpl")},
    };
    server_.Publish("vers.txt", "002\r\n");
    const std::string archive = ProgramFile("data.idx");
    const std::string stale = DaysAgo(31);
    ASSERT_TRUE(Start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.Publish("data.idx", c.body);
        SetLastAct(stale);
        server_.ClearRequests();
        Connect();
        EXPECT_EQ(server_.Requests(), kBoth);
        EXPECT_TRUE(ProgramFile("data.idx") == archive);
        EXPECT_EQ(LastAct(), stale);
        EXPECT_FALSE(std::filesystem::exists(program_.path() / "data.old"));
        EXPECT_EQ(StrayFiles(), Paths{});
        EXPECT_EQ(form_->VersionCode, "001");
    }
}

TEST_F(UpdateTest, ANewArchiveIsPutInPlaceAndUsedFromTheNextConnection) {
    const std::string fresh = ScriptSet(Template("002"));
    server_.Publish("vers.txt", "002\r\n");
    server_.Publish("data.idx", fresh);
    SetLastAct(DaysAgo(45));
    StartAndConnect();
    EXPECT_EQ(server_.Requests(), kBoth);
    EXPECT_TRUE(ProgramFile("data.idx") == fresh);
    EXPECT_TRUE(ProgramFile("data.old") == ProgramFile("data.dbf"));
    EXPECT_EQ(LastAct(), DateLib::Format(Today()));
    EXPECT_EQ(StrayFiles(), Paths{});
    // This connection went on with the set in hand.
    EXPECT_EQ(form_->VersionCode, "001");
    EXPECT_EQ(ReadFileBytes(TempFolder() + "signup.html").find("new set"), std::string::npos);

    server_.ClearRequests();
    Connect();
    EXPECT_EQ(form_->VersionCode, "002");
    const std::string page = ReadFileBytes(TempFolder() + "signup.html");
    EXPECT_NE(page.find("<p>new set</p>"), std::string::npos);
    EXPECT_NE(page.find("value=\"secret\""), std::string::npos);
    EXPECT_EQ(server_.Requests(), Paths{});
}

TEST_F(UpdateTest, AServerThatNeverAnswersOnlyDelaysTheConnection) {
    SilentServer silent;
    setenv(kUpdateBaseVariable, silent.base().c_str(), 1);
    const std::string stale = DaysAgo(60);
    SetLastAct(stale);
    ASSERT_TRUE(Start());
    form_->baja.SetTimeOut(1);

    // While the fetch waits: the panel and the hourglass show, and a close request or a key
    // does not reach the window.
    bool panelShown = false;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QTimer::singleShot(300, [&] {
        panelShown = form_->bajando->isVisible();
        if (QApplication::overrideCursor()) cursor = QApplication::overrideCursor()->shape();
        QCoreApplication::postEvent(form_.get(), new QCloseEvent);
        QCoreApplication::postEvent(
            form_.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    const auto start = std::chrono::steady_clock::now();
    Connect();
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_TRUE(panelShown);
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_GE(took, std::chrono::milliseconds(500));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(std::filesystem::exists(TempFolder() + "signup.html"));
    EXPECT_FALSE(form_->bajando->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(LastAct(), stale);
}

TEST_F(UpdateTest, FailedFetchesAreSilent) {
    struct Case {
        std::string name;
        std::string base;
    };
    const Case cases[] = {
        {"connection refused", RefusingBase()},
        {"no such file", server_.base() + "nothing/here/"},
    };
    const std::string archive = ProgramFile("data.idx");
    const std::string stale = DaysAgo(30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setenv(kUpdateBaseVariable, c.base.c_str(), 1);
        SetLastAct(stale);
        ASSERT_TRUE(Start());
        Connect();
        EXPECT_EQ(LastAct(), stale);
        EXPECT_TRUE(ProgramFile("data.idx") == archive);
        EXPECT_EQ(StrayFiles(), Paths{});
        EXPECT_FALSE(form_->bajando->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        form_.reset();
        dmod_.reset();
    }
}

TEST_F(UpdateTest, AStoreThatCannotBeWrittenChecksOnlyForATemplateWithoutCode) {
    // The configuration folder lies under a plain file, so nothing can create the store.
    WriteFileBytes(config_.path() / "blocker", "");
    setenv("XDG_CONFIG_HOME", config_.file("blocker/config").c_str(), 1);
    const std::string fresh = ScriptSet(Template("002"));
    server_.Publish("vers.txt", "002\r\n");
    server_.Publish("data.idx", fresh);

    // The shipped template has a code: never due by time, so never fetched.
    StartAndConnect();
    Connect();
    EXPECT_EQ(server_.Requests(), Paths{});
    form_.reset();
    dmod_.reset();

    // A template without a marker has no code: checked at every connection.
    WriteFileBytes(program_.path() / "data.idx", ScriptSet("<html>\r\nno marker\r\n</html>\r\n"));
    StartAndConnect();
    EXPECT_EQ(form_->VersionCode, "");
    EXPECT_EQ(server_.Requests(), kBoth);
    EXPECT_TRUE(ProgramFile("data.idx") == fresh);
    server_.ClearRequests();
    Connect();
    EXPECT_EQ(form_->VersionCode, "002");
    EXPECT_EQ(server_.Requests(), Paths{});
    EXPECT_EQ(LastAct(), std::nullopt);
}

}  // namespace
}  // namespace kf::test
