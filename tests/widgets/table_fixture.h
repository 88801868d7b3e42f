#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kf/dates.h"
#include "kf/dbf.h"
#include "temp_dir.h"

namespace kf::test {

// An open account table in a temporary folder with the given (username, service, notes).
class TableFixture : public ::testing::Test {
  protected:
    struct Row {
        std::string username, service, notes;
    };
    void SetUp() override {
        dbf::SetErrorHandler([](int code, const std::string& text) {
            ADD_FAILURE() << "engine error " << code << ": " << text;
        });
        DateLib::SetCentury(true);
        table_.SetExclusive(true);
        table_.SetDbfFields({"username, C, 30, 0", "password, C, 20, 0", "service, C, 30, 0",
                             "date, D, 8, 0", "notes, C, 200, 0"});
        table_.SetDbfFileName(dir_.file("data.dbf"));
    }
    void TearDown() override {
        table_.SetActive(false);
        dbf::SetErrorHandler(nullptr);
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
    TempDir dir_;
    TTzDbf table_{"accounts"};
};

}  // namespace kf::test
