#include "kf/script_set_names.h"

#include <gtest/gtest.h>

#include <string>

namespace kf {
namespace {

using namespace std::string_literals;

TEST(ScriptSetNames, OnlyPlainFileNamesOtherThanTheProgramsOwn) {
    struct Case {
        std::string name;
        bool usable;
    };
    const Case cases[] = {
        {"signup.tpl", true},
        {"kfconnect.css", true},
        {"logo.svg", true},
        {".hidden", true},
        {"a..b", true},
        {"index.ndx.old", true},
        {"", false},
        {".", false},
        {"..", false},
        {"..\\x", false},
        {"../x", false},
        {"sub\\a.txt", false},
        {"sub/a.txt", false},
        {"\\x.txt", false},
        {"/tmp/x", false},
        {"C:x", false},
        {"c:\\windows\\x", false},
        {"tab\there", false},
        {"nul\0.txt"s, false},
        {"index.ndx", false},
        {"INDEX.NDX", false},
        {"signup.html", false},
        {"SignUp.Html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsScriptSetEntryName(c.name), c.usable);
    }
}

}  // namespace
}  // namespace kf
