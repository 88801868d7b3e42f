#pragma once

// Shared set-up of the table tests: a temporary folder, a fixed "today", the century switch
// on as the program sets it, and an installed error handler and message-box hook that record
// what the engine reports instead of ending the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kf/dates.h"
#include "kf/dbf.h"
#include "kf/dbf_engine.h"
#include "kf/random.h"
#include "record_scrambler.h"
#include "temp_dir.h"

namespace kf::test {

inline const std::vector<std::string> kProgramFields = {
    "username, C, 30, 0", "password, C, 20, 0", "service, C, 30, 0", "date, D, 8, 0",
    "pw, C, 20, 0",       "days, C, 3, 0",      "notes, C, 200, 0"};

inline constexpr Date kToday{std::chrono::year{2024}, std::chrono::month{3}, std::chrono::day{15}};

struct EngineError {
    int code;
    std::string text;
};

struct Box {
    std::string title;
    std::string text;
};

class TableTest : public ::testing::Test {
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
        dbf::CloseAll();
        dbf::SetErrorHandler(nullptr);
        dbf::SetMessageBoxHook(nullptr);
        dbf::SetErrorTrapping(true);
        dbf::Config() = dbf::Settings{};
        DateLib::SetTodayForTesting(std::nullopt);
        DateLib::SetCentury(false);
    }

    // The program's component settings on a table file in the temporary folder.
    void SetUpProgramTable(TTzDbf& t, const std::string& name = "data.dbf") {
        t.SetDbfFields(kProgramFields);
        t.SetExclusive(true);
        t.SetAutoFixRecCount(true);
        t.SetCreateIndex(TCreateIndexType::ciNever);
        t.SetDbfFileName(dir.file(name));
    }

    // Opens the program's table and installs the record scrambler.
    void OpenProgramTable(TTzDbf& t, const std::string& name = "data.dbf") {
        SetUpProgramTable(t, name);
        t.SetActive(true);
        ASSERT_TRUE(t.Active());
        ASSERT_TRUE(t.SetEncrypt(EncryptProc, DecryptProc));
    }

    void AddAccount(TTzDbf& t, const std::string& user, const std::string& service,
                    const std::string& date = "03/01/2024") {
        ASSERT_TRUE(t.ClearRecord());
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.SetCField("username", user));
        ASSERT_TRUE(t.SetCField("service", service));
        ASSERT_TRUE(t.SetDField("date", date));
        ASSERT_TRUE(t.Replace());
    }

    std::string Bytes(const std::string& name = "data.dbf") {
        return ReadFileBytes(dir.file(name));
    }

    // The scrambler's offsets r_1..r_count (seed 0x06A1C5D3, draws below 42).
    static std::vector<int> Offsets(std::size_t count) {
        std::vector<int> r;
        Random::seed = 0x06A1C5D3;
        for (std::size_t i = 0; i < count; ++i) r.push_back(static_cast<int>(Random::Below(42)));
        return r;
    }

    // A record's stored bytes, unscrambled.
    static std::string Plain(const std::string& file, std::size_t recNo, std::size_t header = 257,
                             std::size_t length = 312) {
        std::string rec = file.substr(header + (recNo - 1) * length, length);
        std::vector<int> r = Offsets(length - 1);
        for (std::size_t k = 1; k < length; ++k)
            rec[k] = static_cast<char>(static_cast<std::uint8_t>(rec[k]) - r[k - 1]);
        return rec;
    }

    static std::string Trimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    static std::uint32_t U32At(const std::string& s, std::size_t at) {
        return static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8) |
               (static_cast<std::uint8_t>(s[at + 2]) << 16) |
               (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24);
    }
    static unsigned U16At(const std::string& s, std::size_t at) {
        return static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8);
    }

    const EngineError& LastReported() {
        static const EngineError none{0, ""};
        return errors.empty() ? none : errors.back();
    }

    TempDir dir;
    std::vector<EngineError> errors;
    std::vector<Box> boxes;
    bool boxAnswer = true;
};

}  // namespace kf::test
