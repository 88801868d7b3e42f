#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account_table_fixture.h"

namespace kf::test {

// An open account table in a temporary folder with the given (username, service, notes); the
// engine must report no error.
class TableFixture : public AccountTableTest {
  protected:
    struct Row {
        std::string username, service, notes;
    };
    void SetUp() override {
        AccountTableTest::SetUp();
        SetUpAccountTable(table_);
    }
    void TearDown() override {
        table_.SetActive(false);
        EXPECT_TRUE(errors.empty()) << ReportedErrors();
        AccountTableTest::TearDown();
    }
    void Open(const std::vector<Row>& rows) {
        table_.SetActive(true);
        for (const auto& r : rows) {
            table_.ClearRecord();
            table_.SetCField("username", r.username);
            table_.SetCField("service", r.service);
            table_.SetCField("notes", r.notes);
            table_.Append();
        }
        table_.GoTop();
    }
    TTzDbf table_{"accounts"};
};

}  // namespace kf::test
