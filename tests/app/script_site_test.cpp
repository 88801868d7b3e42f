#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <string>

#include "kf/script_site.h"
#include "temp_dir.h"

namespace kf {
namespace {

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

// The page where the login starts, for the browser extension: only an http or https page
// named by the first form.
TEST(ScriptSiteTest, TheFirstFormsLoginPage) {
    struct Case {
        const char* script;
        const char* page;
        const char* origin;  // Text(), empty for none
    };
    const Case cases[] = {
        {"<form action=\"https://github.com/session\" "
         "data-login-page=\"https://github.com/login\">",
         "https://github.com/login", "https://github.com"},
        {"<FORM DATA-LOGIN-PAGE=' https://a.example:8443/in '>", "https://a.example:8443/in",
         "https://a.example:8443"},
        {"<form data-login-page=\"https://caf\xE9.example/x\">", "https://caf\xE9.example/x",
         "https://xn--caf-dma.example"},
        {"<form data-login-page=\"http://127.0.0.1:8787/classic/login\">",
         "http://127.0.0.1:8787/classic/login", "http://127.0.0.1:8787"},
        {"<form data-login-page=\"javascript:alert(1)\">", "", ""},
        {"<form data-login-page=\"file:///etc/passwd\">", "", ""},
        {"<form data-login-page=\"/login\">", "", ""},
        {"<form data-login-page>", "", ""},
        {"<form action=\"https://a.example/\">", "", ""},
        {"<form login-page=\"https://a.example/\">", "", ""},
        {"<!-- <form data-login-page=\"https://old.example/\"> -->\n<form>", "", ""},
        {"<form id=x></form><form data-login-page=\"https://second.example/\">", "", ""},
        {"<form data-login-page=\"https://never.example/", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const TScriptSite site = ReadScriptSite(c.script);
        EXPECT_EQ(site.loginPage, c.page);
        EXPECT_EQ(site.loginOrigin ? site.loginOrigin->Text() : "", c.origin);
    }
}

TEST(ScriptSiteTest, TheShippedScriptsPostToTheirSitesAndNameTheirLoginPages) {
    struct Case {
        const char* service;
        const char* origin;
        const char* loginPage;
    };
    const Case cases[] = {
        {"demo", "http://127.0.0.1:8787", "http://127.0.0.1:8787/classic/login"},
        {"github", "https://github.com", "https://github.com/login"},
        {"hotmail", "https://login.live.com", "https://login.live.com/"},
        {"yahoo", "https://login.yahoo.com", "https://login.yahoo.com/"},
    };
    for (const Case& c : cases) {
        const TScriptSite site = ReadScriptSite(test::ReadFileBytes(
            std::string(KF_SOURCE_DIR "/data/scriptset/") + c.service + ".sub"));
        ASSERT_TRUE(site.formOrigin) << c.service;
        EXPECT_EQ(site.formOrigin->Text(), c.origin) << c.service;
        EXPECT_EQ(site.loginPage, c.loginPage) << c.service;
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
