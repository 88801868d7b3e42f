#pragma once

// Shared set-up of the table tests: the account-table fixture with the program's table opened
// and scrambled, and the bytes of its files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "account_table_fixture.h"
#include "kf/random.h"
#include "kf/record_scrambler.h"
#include "table_peer.h"

namespace kf::test {

class TableTest : public AccountTableTest {
  protected:
    void TearDown() override {
        TablePeer::ResetEngine();
        AccountTableTest::TearDown();
    }

    // Opens the program's table and installs the record scrambler.
    void OpenProgramTable(TTzDbf& t, const std::string& name = "data.dbf") {
        SetUpAccountTable(t, name);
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
};

}  // namespace kf::test
