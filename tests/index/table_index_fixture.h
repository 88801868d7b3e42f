#pragma once

// The account-table fixture with the program's table open and its record scrambler installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "account_table_fixture.h"
#include "kf/record_scrambler.h"
#include "ndx_checker.h"
#include "ndx_test_support.h"
#include "table_peer.h"

namespace kf::test {

class IndexTableTest : public AccountTableTest {
  public:
    // The stored texts of the key: both fields at their full width.
    static std::string Key(const std::string& service, const std::string& user) {
        return service + std::string(30 - service.size(), ' ') + user +
               std::string(30 - user.size(), ' ');
    }

  protected:
    void SetUp() override {
        AccountTableTest::SetUp();
        SetUpAccountTable(table);
        table.SetActive(true);
        ASSERT_TRUE(table.Active());
        ASSERT_TRUE(table.SetEncrypt(EncryptProc, DecryptProc));
    }

    void TearDown() override {
        table.SetActive(false);
        TablePeer::ResetEngine();
        AccountTableTest::TearDown();
    }

    void Add(const std::string& service, const std::string& user) {
        table.ClearRecord();
        table.SetCField("service", service);
        table.SetCField("username", user);
        table.Append();
    }

    std::string Current() {
        return Trimmed(table.GetCField("service")) + "/" + Trimmed(table.GetCField("username"));
    }

    static std::string Trimmed(std::string s) {
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }

    // Record numbers from GoTop to the end of file.
    std::vector<std::int64_t> Walk() {
        std::vector<std::int64_t> out;
        for (table.GoTop(); !table.Eof(); table.Skip()) out.push_back(table.RecNo());
        return out;
    }

    std::vector<std::int64_t> WalkBack() {
        std::vector<std::int64_t> out;
        for (table.GoBottom(); !table.Eof() && !table.Bof(); table.Skip(-1))
            out.insert(out.begin(), table.RecNo());
        return out;
    }

    // IndexOn stops at the first record the file lacks: the table's short read (213), told
    // once, and no index file.
    void ExpectBuildStopsAtAMissingRecord() {
        errors.clear();
        EXPECT_FALSE(table.IndexOn("service + username", dir.file("index.ndx")));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].code, 213);
        EXPECT_EQ(errors[0].text, "File:  " + dir.file("data.dbf") +
                                      "  [GetDbfRecord] [MakeIndex(<...>," + dir.file("index.ndx") +
                                      ")]");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "index.ndx"));
    }

    NdxCheck Check(const std::string& name = "index.ndx") {
        return CheckNdxFile(dir.path() / name);
    }

    TTzDbf table{"misdatos"};
};

}  // namespace kf::test
