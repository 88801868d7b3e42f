#include <gtest/gtest.h>

#include "kf/script_merge.h"

namespace kf {
namespace {

TEST(SubstituteLineTest, Cases) {
    struct Case {
        std::string line, user, pass, expected;
    };
    const Case cases[] = {
        {"<input value=\"<username>\">", "joe", "pw", "<input value=\"joe\">"},
        {"<username> and <username>", "joe", "pw", "joe and <username>"},
        {"x=<password>;", "joe", "secret", "x=secret;"},
        {"x=<password>;", "joe", "", "x=<password>;"},
        {"<USERNAME>", "joe", "pw", "<USERNAME>"},
        {"u=<username> p=<password>", "joe", "pw", "u=joe p=pw"},
        {"p=<password> u=<username>", "joe", "pw", "p=pw u=joe"},
        {"<username>", "a\"&<b>'", "", "a&quot;&amp;&lt;b&gt;&#39;"},
        {"<username>", "<password>", "pw", "&lt;password&gt;"},
        {"plain", "joe", "pw", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubstituteLine(c.line, c.user, c.pass), c.expected) << c.line;
}

TEST(SubstituteLineTest, KeepsLongTails) {
    const std::string tail(1500, 't');
    EXPECT_EQ(SubstituteLine("<username>" + tail, "joe", ""), "joe" + tail);
}

TEST(MergeScriptTest, InsertsScriptAtMarker) {
    TextLines page{"<html>", "abc###V01def", "<p>###X99</p>", "</html>"};
    EXPECT_EQ(MergeScript(page, {"s1", "s2"}), "V01");
    EXPECT_EQ(page, (TextLines{"<html>", "abc", "s1", "s2", "def", "<p>###X99</p>", "</html>"}));
}

TEST(MergeScriptTest, ShortVersionAndLongTail) {
    TextLines page{"###V1"};
    EXPECT_EQ(MergeScript(page, {"s"}), "V1");
    EXPECT_EQ(page, (TextLines{"", "s", ""}));

    const std::string tail(1200, 'x');
    TextLines longPage{"###abc" + tail};
    MergeScript(longPage, {});
    EXPECT_EQ(longPage, (TextLines{"", tail}));
}

TEST(MergeScriptTest, NoMarkerLeavesTemplate) {
    TextLines page{"<html>", "</html>"};
    EXPECT_EQ(MergeScript(page, {"s"}), "");
    EXPECT_EQ(page, (TextLines{"<html>", "</html>"}));
}

TEST(MergeScriptTest, TheVersionCodeAloneIsTheOneTheMergeGives) {
    const TextLines pages[] = {
        {"<html>", "abc###V01def", "<p>###X99</p>", "</html>"},
        {"###V1"},
        {"a###"},
        {"#", "##", "####1234"},
        {"<html>", "</html>"},
        {},
    };
    for (const TextLines& page : pages) {
        TextLines merged = page;
        const TextLines kept = page;
        EXPECT_EQ(TemplateVersionCode(page), MergeScript(merged, {"s"}));
        EXPECT_EQ(page, kept);
    }
}

}  // namespace
}  // namespace kf
