#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "kf/update_rules.h"

namespace kf {
namespace {

using namespace std::chrono;

const Date kToday{year(2024), month(3), day(15)};

std::string DaysAgo(int n) {
    return DateLib::Format(Date{sys_days(kToday) - days(n)});
}

TEST(UpdateRulesTest, DueAfterThirtyDaysEitherWayOrWithoutACode) {
    DateLib::SetCentury(true);
    struct Case {
        std::string code;
        std::string last;  // the stored date of the last check; empty: none yet
        bool due;
    };
    const Case cases[] = {
        {"001", DaysAgo(0), false},
        {"001", DaysAgo(29), false},
        {"001", DaysAgo(30), true},
        {"001", DaysAgo(-29), false},
        {"001", DaysAgo(-30), true},
        {"001", DaysAgo(400), true},
        {"001", "not a date", true},
        {"001", "02/30/2024", true},
        // The first connection starts the count.
        {"001", "", false},
        // A template without a code is checked at every connection.
        {"", "", true},
        {"", DaysAgo(0), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateDue(c.code, c.last, kToday), c.due)
            << "code '" << c.code << "', last check '" << c.last << "'";
}

TEST(UpdateRulesTest, TheReplysFirstLineDecides) {
    struct Case {
        std::string installed;
        std::string reply;
        TVersionReply decision;
        std::string announced;
    };
    const Case cases[] = {
        {"001", "001\r\n", TVersionReply::Current, "001"},
        {"001", "001\r\nmore\r\n", TVersionReply::Current, "001"},
        {"001", "001", TVersionReply::Current, "001"},
        {"001", "002\r\n", TVersionReply::Download, "002"},
        {"001", "002\n", TVersionReply::Download, "002"},
        {"005", "003\r\n", TVersionReply::Download, "003"},
        // Compared exactly, with case.
        {"00a", "00A\r\n", TVersionReply::Download, "00A"},
        // A text without lines says nothing against a download.
        {"001", "", TVersionReply::Download, ""},
        {"", "002\r\n", TVersionReply::Download, "002"},
        // Any other first line is an error text.
        {"001", "<!DOCTYPE HTML><html><head><title>Error</title></head></html>\r\n",
         TVersionReply::Refused, "<!DOCTYPE HTML><html><head><title>Error</title></head></html>"},
        {"001", "01\r\n", TVersionReply::Refused, "01"},
        {"001", "0010\r\n", TVersionReply::Refused, "0010"},
        {"001", "001 \r\n", TVersionReply::Refused, "001 "},
        {"001", "\r\n002\r\n", TVersionReply::Refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("installed '" + c.installed + "', reply '" + c.reply + "'");
        const TAnnouncement announcement = ReadVersionReply(c.reply, c.installed);
        EXPECT_EQ(announcement.reply, c.decision);
        EXPECT_EQ(announcement.code, c.announced);
    }
}

TEST(UpdateRulesTest, OnlyTheAnnouncedAndNewerArchiveIsAccepted) {
    struct Case {
        const char* name;
        std::string code;       // the downloaded template's
        std::string announced;  // the version text's first line
        std::string installed;  // the installed template's
        bool accepted;
    };
    const Case cases[] = {
        {"newer, as announced", "006", "006", "005", true},
        {"older, as announced", "003", "003", "005", false},
        {"the installed one again", "005", "005", "005", false},
        {"the installed one, announced as newer", "005", "006", "005", false},
        {"older, announced as newer", "003", "006", "005", false},
        {"newer, but not the one announced", "007", "006", "005", false},
        {"without a code, announced as newer", "", "006", "005", false},
        {"010 after 009", "010", "010", "009", true},
        {"00a after 009", "00a", "00a", "009", true},
        {"009 before 00a", "009", "009", "00a", false},
        {"none installed: the announced one", "003", "003", "", true},
        {"none installed, not the one announced", "004", "003", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveAccepted(c.code, c.announced, c.installed), c.accepted) << c.name;
}

}  // namespace
}  // namespace kf
