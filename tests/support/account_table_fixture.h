#pragma once

// The account table as the program keeps it, for the tests of the engine, the index and the
// widgets: a temporary folder for table files, today's date fixed and the century on as the
// program sets it, and an engine whose errors and message boxes are recorded instead of ending
// the process or waiting for a user.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kf/dates.h"
#include "kf/dbf.h"
#include "temp_dir.h"

namespace kf::test {

// The data module's field list.
inline const std::vector<std::string> kAccountFields = {
    "username, C, 30, 0", "password, C, 20, 0", "service, C, 30, 0", "date, D, 8, 0",
    "pw, C, 20, 0",       "days, C, 3, 0",      "notes, C, 200, 0"};

inline constexpr Date kToday{std::chrono::year{2024}, std::chrono::month{3}, std::chrono::day{15}};

struct EngineError {
    int code;
    std::string text;
};

struct EngineBox {
    std::string title;
    std::string text;
};

class AccountTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DateLib::SetTodayForTesting(kToday);
        DateLib::SetCentury(true);
        dbf::SetErrorTrapping(true);
        dbf::SetErrorHandler([this](int code, const std::string& text) {
            errors.push_back({code, text});
        });
        dbf::SetMessageBoxHook(
            [this](const std::string& title, const std::string& text, dbf::MessageButtons) {
                boxes.push_back({title, text});
                return boxAnswer;
            });
    }

    void TearDown() override {
        dbf::SetErrorHandler(nullptr);
        dbf::SetMessageBoxHook(nullptr);
        dbf::SetErrorTrapping(true);
        DateLib::SetTodayForTesting(std::nullopt);
        DateLib::SetCentury(false);
    }

    // The data module's component settings on a table file in the temporary folder.
    void SetUpAccountTable(TTzDbf& t, const std::string& name = "data.dbf") {
        t.SetDbfFields(kAccountFields);
        t.SetExclusive(true);
        t.SetAutoFixRecCount(true);
        t.SetCreateIndex(TCreateIndexType::ciNever);
        t.SetDbfFileName(dir.file(name));
    }

    const EngineError& LastReported() {
        static const EngineError none{0, ""};
        return errors.empty() ? none : errors.back();
    }

    // Every engine error so far, one a line, for a failure message.
    std::string ReportedErrors() const {
        std::string text;
        for (const auto& e : errors) text += std::to_string(e.code) + ": " + e.text + "\n";
        return text;
    }

    TempDir dir;
    std::vector<EngineError> errors;
    std::vector<EngineBox> boxes;
    bool boxAnswer = true;
};

}  // namespace kf::test
