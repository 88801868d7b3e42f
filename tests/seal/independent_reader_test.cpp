// A sealed list written by the program, read by a short Python program with PyNaCl that knows
// only the format document.
#include <gtest/gtest.h>
#include <unistd.h>

#include "account_table_fixture.h"
#include "kf/list_store.h"
#include "kf/record_scrambler.h"
#include "run_program.h"

namespace kf::test {
namespace {

const std::string kReader = KF_SOURCE_DIR "/tests/seal/read_sealed_list.py";

class IndependentReaderTest : public AccountTableTest {
  protected:
    // Seals a real table of two accounts under the password; returns its plain bytes.
    std::string SealedTable(const std::string& password) {
        TListStore store(dir.path().string(), TKdfParams{64, 2});
        TTzDbf t("misdatos");
        SetUpAccountTable(t, "data.dbf");
        t.SetDbfDescriptor(store.Descriptor());
        t.SetActive(true);
        t.SetEncrypt(EncryptProc, DecryptProc);
        for (const char* user : {"jane.doe", "caf\xE9 owner"}) {
            t.ClearRecord();
            t.SetCField("username", user);
            t.SetCField("password", "Hunter2!");
            t.Append();
        }
        t.FlushHeader();
        store.SealWith(password);
        std::string bytes(static_cast<std::size_t>(::lseek(store.Descriptor(), 0, SEEK_END)), 0);
        EXPECT_EQ(::pread(store.Descriptor(), bytes.data(), bytes.size(), 0),
                  static_cast<ssize_t>(bytes.size()));
        return bytes;
    }

    int Read(const std::string& password) {
        return RunProgram(
            {"/usr/bin/python3", kReader, dir.file("data.seal"), password, dir.file("read.dbf")},
            dir.path().string());
    }
};

TEST_F(IndependentReaderTest, GetsTheExactTableBytes) {
    const std::string plain = SealedTable("\x80uro pass");  // "€uro pass" in Windows-1252
    ASSERT_EQ(Read("\u20ACuro pass"), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("read.dbf")), plain);
    EXPECT_EQ(plain.size(), 257u + 2 * 312 + 1) << "a whole table, its end mark included";
}

TEST_F(IndependentReaderTest, TellsAWrongPasswordAndDamageApart) {
    SealedTable("right");
    EXPECT_EQ(Read("wrong"), 1);
    std::string damaged = ReadFileBytes(dir.file("data.seal"));
    damaged[100] ^= 1;
    WriteFileBytes(dir.file("data.seal"), damaged);
    EXPECT_EQ(Read("right"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("read.dbf")));
}

}  // namespace
}  // namespace kf::test
