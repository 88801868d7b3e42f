#pragma once

// A program table with the record scrambler installed, and an error handler that records
// what the engine reports instead of ending the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kf/dates.h"
#include "kf/dbf.h"
#include "kf/dbf_engine.h"
#include "ndx_checker.h"
#include "ndx_test_support.h"
#include "record_scrambler.h"
#include "temp_dir.h"

namespace kf::test {

struct ReportedError {
    int code;
    std::string text;
};

class IndexTableTest : public ::testing::Test {
  public:
    // The stored texts of the key: both fields at their full width.
    static std::string Key(const std::string& service, const std::string& user) {
        return service + std::string(30 - service.size(), ' ') + user +
               std::string(30 - user.size(), ' ');
    }

  protected:
    void SetUp() override {
        DateLib::SetCentury(true);
        dbf::SetErrorHandler([this](int code, const std::string& text) {
            errors.push_back({code, text});
        });
        table.SetDbfFields({"username, C, 30, 0", "password, C, 20, 0", "service, C, 30, 0",
                            "date, D, 8, 0", "pw, C, 20, 0", "days, C, 3, 0", "notes, C, 200, 0"});
        table.SetExclusive(true);
        table.SetAutoFixRecCount(true);
        table.SetCreateIndex(TCreateIndexType::ciNever);
        table.SetDbfFileName(dir.file("data.dbf"));
        table.SetActive(true);
        ASSERT_TRUE(table.Active());
        ASSERT_TRUE(table.SetEncrypt(EncryptProc, DecryptProc));
    }

    void TearDown() override {
        table.SetActive(false);
        dbf::CloseAll();
        dbf::SetErrorHandler(nullptr);
        dbf::Config() = dbf::Settings{};
        DateLib::SetCentury(false);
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

    NdxCheck Check(const std::string& name = "index.ndx") {
        return CheckNdxFile(dir.path() / name);
    }

    TempDir dir;
    TTzDbf table{"misdatos"};
    std::vector<ReportedError> errors;
};

}  // namespace kf::test
