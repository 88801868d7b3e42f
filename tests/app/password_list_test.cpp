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

TEST(FormActionTest, TheFirstFormsAddress) {
    struct Case {
        const char* script;
        const char* action;
    };
    const Case cases[] = {
        {"<form name=\"login\" method=\"post\" action=\"https://github.com/session\">",
         "https://github.com/session"},
        {"<FORM METHOD=post ACTION='https://a.example/x'>", "https://a.example/x"},
        {"<form action=https://b.example/y method=post>", "https://b.example/y"},
        {"<form\r\n  method=\"post\"\r\n  action = \" https://c.example/ \">",
         "https://c.example/"},
        {"<form data-action=\"https://no.example/\" action=\"https://d.example/\">",
         "https://d.example/"},
        {"<form id=x><input formaction=\"https://no.example/\">", ""},
        {"<form action=\"https://first.example/\"></form><form action=\"https://second.example/\">",
         "https://first.example/"},
        {"<input name=\"login\" value=\"<username>\">", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormAction(c.script), c.action) << c.script;
}

TEST(HostOfTest, TheHostOfAnAddress) {
    struct Case {
        const char* address;  // UTF-8
        const char* host;
    };
    const Case cases[] = {
        {"https://www.GitHub.com/login", "www.github.com"},
        {"http://127.0.0.1:8787/login", "127.0.0.1"},
        {"github.com/login", "github.com"},
        {"  https://a.example/  ", "a.example"},
        {"android://key@com.example.app/", "com.example.app"},
        {"https://b\u00FCcher.example/", "xn--bcher-kva.example"},
        {"https://user:pw@c.example:8443/x?y#z", "c.example"},
        {"/only/a/path", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostOf(QString::fromUtf8(c.address)), c.host) << c.address;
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

TEST(ServiceHostsTest, MatchesHostsWithoutALeadingWww) {
    TServiceHosts hosts = ShippedScripts();
    hosts.Add("outlook", "<form action=\"https://login.live.com/other\">");
    hosts.Add("relative", "<form action=\"/login\">");
    struct Case {
        const char* host;
        const char* preferred;
        const char* service;
    };
    const Case cases[] = {
        {"github.com", "", "github"},
        {"www.github.com", "", "github"},
        {"gist.github.com", "", ""},
        {"login.yahoo.com", "", "yahoo"},
        {"127.0.0.1", "", "demo"},
        {"login.live.com", "", "hotmail"},
        {"login.live.com", "OUTLOOK", "outlook"},
        {"login.live.com", "github", "hotmail"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hosts.ServiceFor(c.host, c.preferred), c.service) << c.host << " " << c.preferred;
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
        {"jane2", "pw2", "github", ""},
        {"jane, doe", "pw3", "yahoo", "mail"},
        {"joe", "caf\xE9 \x80", "www_example_co_uk", ""},
        {"amy@example.com", "pw5", "hotmail", ""},
        {"joe", "pw", "com_example_app", ""},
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
        "row 13 has no web address",
        "row 14 user name is not UTF-8 text",
        "row 15 user name has a control character",
    };
    EXPECT_EQ(result.skipped, skipped);
    EXPECT_EQ(ImportSummary(result),
              "7 accounts imported, 9 skipped: row 7 password longer than 20 characters, row 8 "
              "user name longer than 30 characters, row 9 user name has U+043A CYRILLIC SMALL "
              "LETTER KA, which Windows-1252 cannot hold, row 10 password begins or ends with a "
              "blank, row 11 already in the list, row 12 has 3 fields, the first row 5, row 13 "
              "has no web address, row 14 user name is not UTF-8 text, row 15 user name has a "
              "control character.");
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
    EXPECT_EQ(ImportSummary(result), "1 account imported.");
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
    // Another password for the same user is another account.
    const TImportResult changed = ReadPasswordList(
        "url,username,password\nhttps://github.com/,jane,new\n", hosts, first.accounts);
    EXPECT_EQ(changed.accounts.size(), 1u);
}

TEST(ReadPasswordListTest, FilesThatAreNoPasswordList) {
    const TServiceHosts hosts = ShippedScripts();
    for (const char* text : {"", "\n\n", "name,url,username\nx,y,z\n", "a;b;c\n"})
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
            // Every row is imported or named as skipped.
            EXPECT_EQ(result.accounts.size() + result.skipped.size(), ReadCsv(text).size() - 1);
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
        {"joe", "pw", "www_example_co_uk", "made from a host"},
        {"", "", "localhost", ""},
    };
    const std::string list = WritePasswordList(accounts, hosts);
    EXPECT_EQ(list.substr(0, 33), "name,url,username,password,note\r\n");
    const std::vector<CsvRecord> rows = ReadCsv(list);
    ASSERT_EQ(rows.size(), accounts.size() + 1);
    EXPECT_EQ(rows[1], (CsvRecord{"github", "https://github.com/session", "jane", "p,w\"1",
                                  "first line\r\nsecond, line"}));
    EXPECT_EQ(rows[2][3], "caf\xC3\xA9 \xE2\x82\xAC") << "UTF-8";
    EXPECT_EQ(rows[5][1], "https://www.example.co.uk/");
    const TImportResult back = ReadPasswordList(list, hosts, {});
    EXPECT_EQ(back.accounts, accounts);
    EXPECT_TRUE(back.skipped.empty()) << back.skipped.front();
}

}  // namespace
}  // namespace kf
