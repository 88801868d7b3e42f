#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <string>

#include "kf/script_site.h"
#include "temp_dir.h"

namespace kf {

void PrintTo(const TOrigin& o, std::ostream* os) {
    *os << o.scheme << "://" << o.host << ":" << o.port;
}

namespace {

TEST(OriginOfTest, SchemeHostAndPortOfAnAddress) {
    struct Case {
        const char* address;  // UTF-8
        std::optional<TOrigin> origin;
        const char* text;
    };
    const Case cases[] = {
        {"https://www.GitHub.com/login", TOrigin{"https", "www.github.com", 443},
         "https://www.github.com"},
        {"HTTPS://github.com:443/x", TOrigin{"https", "github.com", 443}, "https://github.com"},
        {"https://www.github.com:8443/x", TOrigin{"https", "www.github.com", 8443},
         "https://www.github.com:8443"},
        {"http://127.0.0.1:8787/login", TOrigin{"http", "127.0.0.1", 8787},
         "http://127.0.0.1:8787"},
        {"http://github/", TOrigin{"http", "github", 80}, "http://github"},
        {"  https://a.example/  ", TOrigin{"https", "a.example", 443}, "https://a.example"},
        {"android://key@com.example.app/", TOrigin{"android", "com.example.app", -1},
         "android://com.example.app"},
        {"https://b\u00FCcher.example/", TOrigin{"https", "xn--bcher-kva.example", 443},
         "https://xn--bcher-kva.example"},
        {"https://user:pw@c.example:8443/x?y#z", TOrigin{"https", "c.example", 8443},
         "https://c.example:8443"},
        {"https://[::1]:8443/", TOrigin{"https", "::1", 8443}, "https://[::1]:8443"},
        {"github.com/login", std::nullopt, ""},
        {"/only/a/path", std::nullopt, ""},
        {"https://", std::nullopt, ""},
        {"https://x.example:99999/", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<TOrigin> origin = OriginOf(QString::fromUtf8(c.address));
        EXPECT_EQ(origin, c.origin);
        if (origin) {
            EXPECT_EQ(origin->Text(), c.text);
        }
    }
    EXPECT_TRUE(OriginOf("https://a.example:443/")->IsPlainHttps());
    for (const char* other : {"http://a.example/", "https://a.example:8443/", "ftp://a.example/"})
        EXPECT_FALSE(OriginOf(other)->IsPlainHttps()) << other;
}

TEST(ScriptSiteTest, TheFirstFormsActionAndWhereItLeads) {
    struct Case {
        const char* script;
        const char* action;
        const char* origin;  // Text(), empty for none
    };
    const Case cases[] = {
        {"<form name=\"login\" method=\"post\" action=\"https://github.com/session\">",
         "https://github.com/session", "https://github.com"},
        {"<FORM METHOD=post ACTION='https://a.example:8443/x'>", "https://a.example:8443/x",
         "https://a.example:8443"},
        {"<form action=https://b.example/y method=post>", "https://b.example/y",
         "https://b.example"},
        {"<form\r\n  method=\"post\"\r\n  action = \" https://c.example/ \">", "https://c.example/",
         "https://c.example"},
        {"<form data-action=\"https://no.example/\" action=\"https://d.example/\">",
         "https://d.example/", "https://d.example"},
        {"<form title=\"a > b\" action=\"https://e.example/\">", "https://e.example/",
         "https://e.example"},
        {"<form action=\"https://first.example/\" action=\"https://second.example/\">",
         "https://first.example/", "https://first.example"},
        {"<!-- <form action=\"https://old.example/\"> -->\n<form action=\"https://new.example/\">",
         "https://new.example/", "https://new.example"},
        {"<form action=\"https://caf\xE9.example/\">", "https://caf\xE9.example/",
         "https://xn--caf-dma.example"},
        // The page posts the first form: a later form's address is not where it goes.
        {"<form id=x></form><form action=\"https://second.example/\">", "", ""},
        {"<form action=\"https://first.example/\"></form><form action=\"https://second.example/\">",
         "https://first.example/", "https://first.example"},
        {"<form id=x><input formaction=\"https://no.example/\">", "", ""},
        {"<formula action=\"https://no.example/\"><form action=\"/login\">", "/login", ""},
        {"<form action>", "", ""},
        {"<form action=\"https://never.example/", "", ""},
        {"<!-- <form action=\"https://never.example/\">", "", ""},
        {"<form action=\"//host.example/x\">", "//host.example/x", ""},
        {"<input name=\"login\" value=\"<username>\">", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const TScriptSite site = ReadScriptSite(c.script);
        EXPECT_EQ(site.formAction, c.action);
        EXPECT_EQ(site.formOrigin ? site.formOrigin->Text() : "", c.origin);
    }
}

TEST(ScriptSiteTest, TheShippedScriptsPostToTheirSites) {
    struct Case {
        const char* service;
        const char* origin;
    };
    const Case cases[] = {
        {"demo", "http://127.0.0.1:8787"},
        {"github", "https://github.com"},
        {"hotmail", "https://login.live.com"},
        {"yahoo", "https://login.yahoo.com"},
    };
    for (const Case& c : cases) {
        const TScriptSite site = ReadScriptSite(test::ReadFileBytes(
            std::string(KF_SOURCE_DIR "/data/scriptset/") + c.service + ".sub"));
        ASSERT_TRUE(site.formOrigin) << c.service;
        EXPECT_EQ(site.formOrigin->Text(), c.origin) << c.service;
    }
}

// A script of many unfinished tags and comments is read in one pass.
TEST(ScriptSiteTest, EndsOnHostileMarkup) {
    for (const std::string piece : {"<form", "<!--", "<form a='", "<form a=\"x\" "}) {
        std::string script;
        while (script.size() < (1u << 20)) script += piece;
        EXPECT_EQ(ReadScriptSite(script).formAction, "") << piece;
    }
}

}  // namespace
}  // namespace kf
