#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "file_mode.h"
#include "kf/tz_grid.h"
#include "update_fixture.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;
using UpdateTest = UpdateFixture;
using Paths = std::vector<std::string>;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const Paths kVersionOnly = {"/vers.txt"};
const Paths kAll = {"/vers.txt", "/data.idx", "/data.idx.minisig"};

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
        EXPECT_FALSE(Child<QLabel>(*form_, "bajando")->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(UpdateTest, FirstConnectionStoresTheDateWithoutFetching) {
    server_.Publish("vers.txt", "002\r\n");
    ASSERT_EQ(LastAct(), std::nullopt);
    StartAndConnect();
    EXPECT_EQ(State().VersionCode, "001");
    EXPECT_EQ(LastAct(), DateLib::Format(Today()));
    EXPECT_EQ(server_.Requests(), Paths{});
}

TEST_F(UpdateTest, TheReplysFirstLineDecidesAndAFailedCheckWaitsForTheNextRun) {
    // The archive on offer is no archive, so nothing is ever put in place here.
    PublishSigned("not an archive");
    const std::string archive = ProgramFile("data.idx");
    const std::string stale = DaysAgo(40);
    struct Case {
        std::string reply;
        Paths requests;
        bool dated;
    };
    const Case cases[] = {
        {"001\r\n", kVersionOnly, true},
        {"001\r\nmore\r\n", kVersionOnly, true},
        {"", kAll, false},
        {"002\r\n", kAll, false},
        {"002", kAll, false},
        {"<!DOCTYPE HTML><html><head><title>Error response</title></head></html>\r\n", kVersionOnly,
         false},
        {"01\r\n", kVersionOnly, false},
        {"0010\r\n", kVersionOnly, false},
        {"\r\n002\r\n", kVersionOnly, false},
        {"001 \r\n", kVersionOnly, false},
        // Past the few kilobytes a version text may have, the reply is not read.
        {"002\r\n" + std::string(8192, 'x') + "\r\n", kVersionOnly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("reply \"" + c.reply.substr(0, 80) + "\"");
        server_.Publish("vers.txt", c.reply);
        SetLastAct(stale);
        server_.ClearRequests();
        ASSERT_TRUE(Start());
        Connect();
        EXPECT_EQ(server_.Requests(), c.requests);
        EXPECT_EQ(LastAct(), c.dated ? DateLib::Format(Today()) : stale);
        EXPECT_TRUE(ProgramFile("data.idx") == archive);
        EXPECT_FALSE(fs::exists(program_.path() / "data.old"));
        EXPECT_EQ(StrayFiles(), Paths{});
        // Checked, or failed: either way not again in this run.
        server_.ClearRequests();
        Connect();
        EXPECT_EQ(server_.Requests(), Paths{});
        Stop();
    }
}

TEST_F(UpdateTest, SignedButUnusableArchivesLeaveEverythingAsItWas) {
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
    TempDir elsewhere;
    const std::string rooted = elsewhere.file("x");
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
        {"an entry named index.ndx", ScriptSet(Template("002"), "signup.tpl", "index.ndx")},
        {"an entry named SIGNUP.HTML", ScriptSet(Template("002"), "signup.tpl", "SIGNUP.HTML")},
        {"an entry in the parent folder", ScriptSet(Template("002"), "signup.tpl", "..\\x")},
        {"an entry in a sub-folder", ScriptSet(Template("002"), "signup.tpl", "css\\x.css")},
        {"a rooted entry", ScriptSet(Template("002"), "signup.tpl", rooted)},
        {"an entry on a drive", ScriptSet(Template("002"), "signup.tpl", "C:x.css")},
    };
    server_.Publish("vers.txt", "002\r\n");
    const std::string archive = ProgramFile("data.idx");
    const std::string stale = DaysAgo(31);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PublishSigned(c.body);
        SetLastAct(DaysAgo(0));
        ASSERT_TRUE(Start());
        // The connection's own change to the table comes first.
        Connect();
        const std::string table = ProgramFile("data.dbf");
        SetLastAct(stale);
        server_.ClearRequests();
        Connect();
        EXPECT_EQ(server_.Requests(), kAll);
        EXPECT_TRUE(ProgramFile("data.idx") == archive);
        EXPECT_TRUE(ProgramFile("data.dbf") == table);
        // The index lives in memory: no entry of that name lands beside the page.
        EXPECT_FALSE(fs::exists(State().IndexPath));
        EXPECT_EQ(LastAct(), stale);
        EXPECT_FALSE(fs::exists(program_.path() / "data.old"));
        EXPECT_FALSE(fs::exists(rooted));
        EXPECT_EQ(StrayFiles(), Paths{});
        EXPECT_EQ(State().VersionCode, "001");
        Stop();
    }
}

TEST_F(UpdateTest, ANewArchiveIsPutInPlaceAndUsedFromTheNextConnection) {
    const std::string fresh = ScriptSet(Template("002"));
    server_.Publish("vers.txt", "002\r\n");
    PublishSigned(fresh);
    SetLastAct(DaysAgo(45));
    // Unusual permissions, to tell kept ones from new ones; a backup restored by hand is open
    // to all, and its replacement is not.
    fs::permissions(program_.path() / "data.idx", fs::perms(0640));
    WriteFileBytes(program_.path() / "data.old", "a restored backup");
    fs::permissions(program_.path() / "data.old", fs::perms(0644));
    StartAndConnect();
    EXPECT_EQ(server_.Requests(), kAll);
    EXPECT_TRUE(ProgramFile("data.idx") == fresh);
    EXPECT_TRUE(ProgramFile("data.old") == ProgramFile("data.dbf"));
    EXPECT_EQ(ModeOf(program_.path() / "data.idx"), 0640u);
    EXPECT_EQ(ModeOf(program_.path() / "data.old"), 0600u);
    EXPECT_EQ(LastAct(), DateLib::Format(Today()));
    EXPECT_EQ(StrayFiles(), Paths{});
    // This connection went on with the set in hand.
    EXPECT_EQ(State().VersionCode, "001");
    EXPECT_EQ(ReadFileBytes(TempFolder() + "signup.html").find("new set"), std::string::npos);

    server_.ClearRequests();
    Connect();
    EXPECT_EQ(State().VersionCode, "002");
    const std::string page = ReadFileBytes(TempFolder() + "signup.html");
    EXPECT_NE(page.find("<p>new set</p>"), std::string::npos);
    EXPECT_NE(page.find("value=\"secret\""), std::string::npos);
    EXPECT_EQ(server_.Requests(), Paths{});
}

// A sealed list's backup is a copy of the sealed list: nothing readable without the password.
TEST_F(UpdateTest, ASealedListIsBackedUpSealed) {
    server_.Publish("vers.txt", "002\r\n");
    PublishSigned(ScriptSet(Template("002")));
    SetLastAct(DaysAgo(45));
    MakeTable({{"joe", "secret", "demo", DaysAgo(3), "", "", "lock"}});
    SealList("lock");
    ASSERT_TRUE(StartWithPasswords({"lock"}));
    Connect();
    EXPECT_EQ(server_.Requests(), kAll);
    EXPECT_TRUE(ProgramFile("data.old") == ProgramFile("data.seal"));
    EXPECT_EQ(ModeOf(program_.path() / "data.old"), 0600u);
    EXPECT_FALSE(fs::exists(program_.path() / "data.dbf"));
}

TEST_F(UpdateTest, OnlyAnArchiveSignedByTheTrustedKeyIsPutInPlace) {
    const std::string fresh = ScriptSet(Template("002"));
    const MinisignKeyPair other;
    const std::string signature = key_.Sign(fresh);
    std::string garbled = signature;
    garbled[garbled.find('\n') + 20] ^= 0x01;
    std::string comment = signature;
    const std::string trusted = "\ntrusted comment: ";
    comment.insert(comment.find(trusted) + trusted.size(), "version 999 ");
    struct Case {
        std::string name;
        std::optional<std::string> signature;  // none: no signature published
        bool installed;
    };
    const Case cases[] = {
        {"signed", signature, true},
        {"signed in the legacy form", key_.Sign(fresh, true), true},
        {"unsigned", std::nullopt, false},
        {"signed by another key", other.Sign(fresh), false},
        {"the signature of another archive", key_.Sign(ScriptSet(Template("003"))), false},
        {"a truncated signature", signature.substr(0, signature.size() / 2), false},
        {"a garbled signature", garbled, false},
        {"a changed trusted comment", comment, false},
        {"a signature of a megabyte", signature + std::string(1 << 20, '\n'), false},
    };
    server_.Publish("vers.txt", "002\r\n");
    server_.Publish("data.idx", fresh);
    const std::string shipped = ProgramFile("data.idx");
    const std::string stale = DaysAgo(31);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signature)
            server_.Publish("data.idx.minisig", *c.signature);
        else
            server_.Withdraw("data.idx.minisig");
        WriteFileBytes(program_.path() / "data.idx", shipped);
        fs::remove(program_.path() / "data.old");
        SetLastAct(stale);
        server_.ClearRequests();
        ASSERT_TRUE(Start());
        Connect();
        EXPECT_EQ(server_.Requests(), kAll);
        EXPECT_TRUE(ProgramFile("data.idx") == (c.installed ? fresh : shipped));
        EXPECT_EQ(fs::exists(program_.path() / "data.old"), c.installed);
        EXPECT_EQ(LastAct(), c.installed ? DateLib::Format(Today()) : stale);
        EXPECT_EQ(StrayFiles(), Paths{});
        // The next connection works, without asking the server again.
        server_.ClearRequests();
        Connect();
        EXPECT_EQ(State().VersionCode, c.installed ? "002" : "001");
        EXPECT_EQ(server_.Requests(), Paths{});
        Stop();
    }
}

TEST_F(UpdateTest, OnlyTheAnnouncedVersionIsPutInPlaceAndOnlyWhenNewer) {
    struct Case {
        std::string name;
        std::string installed;  // the code of the installed template
        std::string announced;  // the first line of the version text
        std::string offered;    // the code of the signed archive on offer
        bool taken;
    };
    const Case cases[] = {
        {"newer, as announced", "005", "006", "006", true},
        {"older, as announced", "005", "003", "003", false},
        {"the installed one, announced as newer", "005", "006", "005", false},
        {"older, announced as newer", "005", "006", "003", false},
        {"newer, but not the one announced", "005", "006", "007", false},
        {"without a code, announced as newer", "005", "006", "", false},
        {"010 after 009", "009", "010", "010", true},
        {"00a after 009", "009", "00a", "00a", true},
        {"009 before 00a", "00a", "009", "009", false},
        {"none installed: any announced one", "", "003", "003", true},
        {"none installed, not the one announced", "", "003", "004", false},
    };
    const std::string backup = "the backup of an earlier update";
    const std::string stale = DaysAgo(31);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string installed = ScriptSet(Template(c.installed));
        const std::string offered = ScriptSet(Template(c.offered));
        server_.Publish("vers.txt", c.announced + "\r\n");
        PublishSigned(offered);
        WriteFileBytes(program_.path() / "data.idx", installed);
        WriteFileBytes(program_.path() / "data.old", backup);
        SetLastAct(stale);
        server_.ClearRequests();
        ASSERT_TRUE(Start());
        Connect();
        ASSERT_EQ(State().VersionCode, c.installed);
        EXPECT_EQ(server_.Requests(), kAll);
        EXPECT_TRUE(ProgramFile("data.idx") == (c.taken ? offered : installed));
        EXPECT_TRUE(ProgramFile("data.old") == (c.taken ? ProgramFile("data.dbf") : backup));
        EXPECT_EQ(LastAct(), c.taken ? DateLib::Format(Today()) : stale);
        EXPECT_EQ(StrayFiles(), Paths{});
        Stop();
    }
}

TEST_F(UpdateTest, TheTrustedKeyIsTheMakersUnlessTheEnvironmentGivesOne) {
    const std::string fresh = ScriptSet(Template("002"));
    server_.Publish("vers.txt", "002\r\n");
    PublishSigned(fresh);
    const std::string shipped = ProgramFile("data.idx");
    struct Case {
        std::string name;
        std::optional<std::string> variable;  // none: not set
        bool installed;
    };
    const Case cases[] = {
        {"the signing key", key_.PublicKey(), true},
        {"the signing key with blanks around", " " + key_.PublicKey() + "\n", true},
        {"not set: the maker's key", std::nullopt, false},
        {"empty: the maker's key", "", false},
        {"malformed: no key at all", key_.PublicKey().substr(4), false},
        {"another key", MinisignKeyPair().PublicKey(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable)
            setenv(kUpdateKeyVariable, c.variable->c_str(), 1);
        else
            unsetenv(kUpdateKeyVariable);
        WriteFileBytes(program_.path() / "data.idx", shipped);
        SetLastAct(DaysAgo(31));
        ASSERT_TRUE(Start());
        // Read once, at start-up.
        setenv(kUpdateKeyVariable, c.installed ? "" : key_.PublicKey().c_str(), 1);
        Connect();
        EXPECT_TRUE(ProgramFile("data.idx") == (c.installed ? fresh : shipped));
        Stop();
    }
}

TEST_F(UpdateTest, TheServerToolPublishesASignedScriptSet) {
    ASSERT_TRUE(server_.Make("002", key_.SecretKeyFile()));
    SetLastAct(DaysAgo(31));
    StartAndConnect();
    EXPECT_EQ(server_.Requests(), kAll);
    ASSERT_TRUE(ProgramFile("data.old") == ProgramFile("data.dbf"));
    server_.ClearRequests();
    Connect();
    EXPECT_EQ(State().VersionCode, "002");
    EXPECT_EQ(server_.Requests(), Paths{});
    Stop();

    // The same key's older set, offered again, is not put back.
    const std::string installed = ProgramFile("data.idx");
    const std::string backup = ProgramFile("data.old");
    ASSERT_TRUE(server_.Make("001", key_.SecretKeyFile()));
    SetLastAct("01/01/2000");
    server_.ClearRequests();
    StartAndConnect();
    EXPECT_EQ(server_.Requests(), kAll);
    EXPECT_TRUE(ProgramFile("data.idx") == installed);
    EXPECT_TRUE(ProgramFile("data.old") == backup);
    EXPECT_EQ(LastAct(), "01/01/2000");
}

TEST_F(UpdateTest, AnArchivePlacedByOtherMeansCannotOverwriteTheProgramsOwnFiles) {
    TempDir work;
    WriteFileBytes(work.path() / "tpl", Template("001"));
    WriteFileBytes(work.path() / "evil", "planted");
    TCompress writer;
    writer.SetKey(517204938);
    writer.CompressFiles(work.file("data.idx"), {{work.file("tpl"), "signup.tpl"},
                                                 {work.file("evil"), "index.ndx"},
                                                 {work.file("evil"), "Signup.html"},
                                                 {work.file("evil"), "kfconnect.css"}});
    fs::copy_file(work.path() / "data.idx", program_.path() / "data.idx",
                  fs::copy_options::overwrite_existing);
    SetLastAct(DaysAgo(1));
    ASSERT_TRUE(Start());
    Connect();
    EXPECT_FALSE(fs::exists(State().IndexPath));
    EXPECT_EQ(ReadFileBytes(TempFolder() + "kfconnect.css"), "planted");
    EXPECT_FALSE(fs::exists(TempFolder() + "Signup.html"));
    EXPECT_NE(ReadFileBytes(TempFolder() + "signup.html").find("value=\"secret\""),
              std::string::npos);
    // The index still serves the table.
    TTzDbf& table = dmod_->misdatos;
    table.GoTop();
    EXPECT_EQ(TrimControl(table.GetCField("username")), "joe");
    Connect();
}

// Waits out the check on a server that stalls it, and tells how long the connection took.
class StalledUpdateTest : public UpdateFixture {
  protected:
    Clock::duration TimedConnect() {
        const auto start = Clock::now();
        Connect();
        return Clock::now() - start;
    }
    void ExpectIdleAfterTheCheck() {
        EXPECT_TRUE(boxes_.empty());
        EXPECT_TRUE(form_->isVisible());
        EXPECT_FALSE(Child<QLabel>(*form_, "bajando")->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(LastAct(), stale_);
    }
    const std::string stale_ = DaysAgo(60);
};

TEST_F(StalledUpdateTest, TheWholeCheckEndsAtItsDeadline) {
    for (auto mode : {StallingServer::Mode::Silent, StallingServer::Mode::Drip}) {
        SCOPED_TRACE(mode == StallingServer::Mode::Drip ? "a byte a second" : "never answers");
        StallingServer server(mode);
        setenv(kUpdateBaseVariable, server.base().c_str(), 1);
        SetLastAct(stale_);
        // A second each, as the real minute would take a minute; the wait per read stays
        // longer than the deadline, so only the deadline can end it.
        TUpdateSettings update = UpdateSettingsFromEnvironment();
        update.Deadline = milliseconds(1500);
        ASSERT_TRUE(Start(update));
        ASSERT_GT(TForm1Peer::Http(*form_).TimeOut(), 2);

        bool panelShown = false;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        const QLabel* panel = Child<QLabel>(*form_, "bajando");
        QTimer::singleShot(300, form_.get(), [&] {
            panelShown = panel->isVisible();
            if (QApplication::overrideCursor()) cursor = QApplication::overrideCursor()->shape();
        });
        const auto took = TimedConnect();
        EXPECT_TRUE(panelShown);
        EXPECT_EQ(cursor, Qt::WaitCursor);
        EXPECT_GE(took, milliseconds(1500));
        EXPECT_LT(took, milliseconds(1500 + 5000));
        EXPECT_TRUE(fs::exists(TempFolder() + "signup.html"));
        EXPECT_EQ(server.Connections(), 1);
        ExpectIdleAfterTheCheck();

        // Not tried again in this run.
        EXPECT_LT(TimedConnect(), milliseconds(1000));
        EXPECT_EQ(server.Connections(), 1);
        Stop();
    }
}

TEST_F(StalledUpdateTest, EscapeEndsTheWaitAtOnceAndTheConnectionGoesOn) {
    StallingServer server(StallingServer::Mode::Drip);
    setenv(kUpdateBaseVariable, server.base().c_str(), 1);
    SetLastAct(stale_);
    ASSERT_TRUE(Start());
    // Other input waits for the check to end: a click on Connect would start a second
    // connection under the running one. Escape ends the check.
    bool pressed = false;
    QPushButton* save = Child<QPushButton>(*form_, "save");
    TTzGrid* grid = Child<TTzGrid>(*form_, "TzGrid1");
    QObject::connect(save, &QPushButton::pressed, [&] { pressed = true; });
    QTimer::singleShot(300, form_.get(), [&] {
        const QPointF inside(5, 5);
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                save, new QMouseEvent(type, inside, save->mapToGlobal(inside), Qt::LeftButton,
                                      Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    const auto took = TimedConnect();
    EXPECT_FALSE(pressed);
    EXPECT_LT(took, milliseconds(300 + 2000));
    EXPECT_TRUE(fs::exists(TempFolder() + "signup.html"));
    ExpectIdleAfterTheCheck();

    TimedConnect();
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(StalledUpdateTest, ClosingTheWindowEndsTheWaitAtOnceAndTheWindowCloses) {
    StallingServer server(StallingServer::Mode::Silent);
    setenv(kUpdateBaseVariable, server.base().c_str(), 1);
    SetLastAct(stale_);
    ASSERT_TRUE(Start());
    QTimer::singleShot(300, form_.get(), [&] { form_->close(); });
    const auto start = Clock::now();
    form_->connect();
    EXPECT_LT(Clock::now() - start, milliseconds(300 + 2000));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(form_->isVisible());
    // No page is left behind for a browser that nobody waits for.
    EXPECT_TRUE(opened_.empty());
    EXPECT_FALSE(fs::exists(TempFolder() + "signup.html"));
    EXPECT_FALSE(fs::exists(State().IndexPath));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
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
        EXPECT_FALSE(Child<QLabel>(*form_, "bajando")->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        Stop();
    }
}

TEST_F(UpdateTest, AStoreThatCannotBeWrittenChecksOnlyForATemplateWithoutCode) {
    // The configuration folder lies under a plain file, so nothing can create the store.
    WriteFileBytes(config_.path() / "blocker", "");
    setenv("XDG_CONFIG_HOME", config_.file("blocker/config").c_str(), 1);
    const std::string fresh = ScriptSet(Template("002"));
    server_.Publish("vers.txt", "002\r\n");
    PublishSigned(fresh);

    // The shipped template has a code: never due by time, so never fetched.
    StartAndConnect();
    Connect();
    EXPECT_EQ(server_.Requests(), Paths{});
    Stop();

    // A template without a marker has no code: checked at every connection.
    WriteFileBytes(program_.path() / "data.idx", ScriptSet("<html>\r\nno marker\r\n</html>\r\n"));
    StartAndConnect();
    EXPECT_EQ(State().VersionCode, "");
    EXPECT_EQ(server_.Requests(), kAll);
    EXPECT_TRUE(ProgramFile("data.idx") == fresh);
    server_.ClearRequests();
    Connect();
    EXPECT_EQ(State().VersionCode, "002");
    EXPECT_EQ(server_.Requests(), Paths{});
    EXPECT_EQ(LastAct(), std::nullopt);
}

}  // namespace
}  // namespace kf::test
