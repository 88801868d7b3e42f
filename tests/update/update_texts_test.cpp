#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "kf/string_scrambler.h"
#include "kf/update_source.h"
#include "kf/update_texts.h"
#include "minisign_tool.h"

namespace kf {
namespace {

struct StoredText {
    std::string_view stored;
    std::string plain;
};

const StoredText kStoredTexts[] = {
    {kStoredVersionURL, "http://keyfarer.org/up/vers.txt"},
    {kStoredArchiveURL, "http://keyfarer.org/up/data.idx"},
    {kStoredTemplateEntry, "signup.tpl"},
};

TEST(UpdateTextsTest, StoredTextsDescrambleToTheirPlainValues) {
    for (const auto& t : kStoredTexts) {
        SCOPED_TRACE(t.plain);
        EXPECT_EQ(DESencripta(t.stored), t.plain);
        // Kept only scrambled: the plain text appears nowhere in the stored one.
        EXPECT_EQ(std::string(t.stored).find(t.plain.substr(0, 4)), std::string::npos);
        EXPECT_EQ(std::string(t.stored).find('\0'), std::string::npos);
    }
}

TEST(UpdateTextsTest, ScramblerKeepsLengthAndNeverYieldsZero) {
    // Every byte value at every position of a long text, so each draw meets each value.
    std::string all;
    for (int round = 0; round < 99; ++round)
        for (int c = 0; c < 256; ++c) all += static_cast<char>((c + round) & 0xFF);
    const std::string plain = DESencripta(all);
    ASSERT_EQ(plain.size(), all.size());
    EXPECT_EQ(plain.find('\0'), std::string::npos);
    EXPECT_EQ(DESencripta(""), "");
}

TEST(UpdateTextsTest, ScramblerStartsAfreshOnEveryCall) {
    EXPECT_EQ(DESencripta(kStoredVersionURL), DESencripta(kStoredVersionURL));
    EXPECT_EQ(DESencripta(kStoredTemplateEntry), "signup.tpl");
}

TEST(UpdateTextsTest, AddressesUnderABaseKeepTheirFileNames) {
    EXPECT_EQ(UpdateAddress(kStoredVersionURL, ""), "http://keyfarer.org/up/vers.txt");
    EXPECT_EQ(UpdateAddress(kStoredVersionURL, "http://127.0.0.1:8000/"),
              "http://127.0.0.1:8000/vers.txt");
    EXPECT_EQ(UpdateAddress(kStoredArchiveURL, "http://localhost/kf/"),
              "http://localhost/kf/data.idx");
}

TEST(UpdateTextsTest, BaseFromTheEnvironment) {
    struct Case {
        const char* value;
        std::string base;
    };
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"http://127.0.0.1:8000", "http://127.0.0.1:8000/"},
        {"HTTP://host/up/", "HTTP://host/up/"},
        {"ftp://host/", ""},
        {"http://", ""},
        {"127.0.0.1:8000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv(kUpdateBaseVariable, c.value, 1);
        else
            unsetenv(kUpdateBaseVariable);
        EXPECT_EQ(UpdateBaseFromEnvironment(), c.base);
    }
    unsetenv(kUpdateBaseVariable);
}

TEST(UpdateTextsTest, SignaturesLieBesideWhatTheySign) {
    EXPECT_EQ(SignatureAddress(UpdateAddress(kStoredArchiveURL, "")),
              "http://keyfarer.org/up/data.idx.minisig");
}

TEST(UpdateTextsTest, TheBuiltInKeyIsTheOneInTheShippedPublicKeyFile) {
    std::istringstream file(test::ReadFileBytes(KF_SOURCE_DIR "/data/update-key.pub"));
    std::string comment, line;
    std::getline(file, comment);
    std::getline(file, line);
    EXPECT_TRUE(comment.starts_with("untrusted comment: "));
    EXPECT_TRUE(BuiltInUpdateKey() == MinisignKey::FromBase64(line));
}

TEST(UpdateTextsTest, KeyFromTheEnvironment) {
    const test::MinisignKeyPair pair;
    const MinisignKey own = MinisignKey::FromBase64(pair.PublicKey());
    struct Case {
        const char* value;
        std::optional<MinisignKey> key;
    };
    const std::string padded = "  " + pair.PublicKey() + "\r\n";
    const std::string cut = pair.PublicKey().substr(1);
    const std::string file = test::ReadFileBytes(pair.PublicKeyFile());
    const Case cases[] = {
        {nullptr, BuiltInUpdateKey()},   {"", BuiltInUpdateKey()}, {" ", BuiltInUpdateKey()},
        {pair.PublicKey().c_str(), own}, {padded.c_str(), own},    {cut.c_str(), std::nullopt},
        {file.c_str(), std::nullopt},    {"RWQ=", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv(kUpdateKeyVariable, c.value, 1);
        else
            unsetenv(kUpdateKeyVariable);
        EXPECT_TRUE(UpdateKeyFromEnvironment() == c.key);
    }
    unsetenv(kUpdateKeyVariable);
}

}  // namespace
}  // namespace kf
