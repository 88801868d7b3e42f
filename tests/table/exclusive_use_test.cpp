// The table opened exclusively, as another process meets it.
#include <string>

#include "table_child_process.h"
#include "table_fixture.h"

namespace kf::test {
namespace {

using ComponentTest = TableTest;

TEST_F(ComponentTest, SecondExclusiveOpenInAnotherProcessIsRefused) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    AddAccount(t, "joe", "abc");
    EXPECT_EQ(RunChild({"open", dir.file("data.dbf")}).exitCode, 32);  // File sharing violation
    AddAccount(t, "ann", "abc");
    EXPECT_EQ(t.RecCount(), 2);
    t.SetActive(false);
    EXPECT_EQ(RunChild({"open", dir.file("data.dbf")}).exitCode, 0);
}

TEST_F(ComponentTest, LockDiesWithTheProcessThatHeldIt) {
    TTzDbf t("misdatos");
    OpenProgramTable(t);
    t.SetActive(false);
    HoldingChild child("hold", dir.file("data.dbf"));
    ASSERT_TRUE(child.Holds());
    t.SetActive(true);
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(LastReported().code, 32);
    child.Stop();
    t.SetActive(true);
    EXPECT_TRUE(t.Active());
}

}  // namespace
}  // namespace kf::test
