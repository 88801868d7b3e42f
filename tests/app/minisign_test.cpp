/*
 * Tests MinisignKey against signatures from a real minisign key pair made by the test tool. Each
 * case's verdict is compared both with the exception Verify throws and with the tool's own answer.
 * Helpers split a signature file into lines and decode one line's base64, change its bytes and
 * encode it again, so a file keeps its form while one part is damaged. The two key pairs are made
 * once for the suite and shared by both tests.
 */
#include "kf/minisign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "minisign_tool.h"

namespace kf {
namespace {

using namespace std::string_literals;
using test::MinisignKeyPair;
using test::ReadFileBytes;

// A view without a copy; the string must outlive the span.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Splits on '\n' only, so a CR stays at the end of its line. A final '\n' adds no empty line, and
// "a\n\nb" gives "a", "", "b". Empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& file) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < file.size();) {
        const std::size_t end = file.find('\n', at);
        lines.push_back(file.substr(at, end - at));
        at = end == std::string::npos ? file.size() : end + 1;
    }
    return lines;
}

// end follows every line, so LinesOf then Joined gives back a file whose last line ended in '\n'.
std::string Joined(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string file;
    for (const auto& line : lines) file += line + end;
    return file;
}

// The signature file with one line changed.
std::string WithLine(const std::string& file, std::size_t index,
                     const std::function<std::string(std::string)>& change) {
    // at throws std::out_of_range for a line the file does not have.
    auto lines = LinesOf(file);
    lines.at(index) = change(lines.at(index));
    return Joined(lines);
}

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Stops at the first '=' and takes 6 bits per letter, emitting a byte whenever 8 are held. "QQ==":
// 16, then 16<<6|16 = 1040 in 12 bits, which emits (1040>>4)&0xFF = 65, 'A'. The 4 bits left over
// are dropped, and shifting out the high bits of value only loses bits already emitted.
std::string FromBase64(const std::string& line) {
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    for (char c : line.substr(0, line.find('='))) {
        value = (value << 6) | static_cast<unsigned>(kAlphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return bytes;
}

// Takes three bytes per group, zero-filling a short last group. It writes n+1 letters for n bytes
// and pads with '='. One byte 65: chunk = 65<<16, letters 16 and 16, giving "QQ==", which
// FromBase64 reads back as 65.
std::string ToBase64(const std::string& bytes) {
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned chunk = 0;
        for (std::size_t k = 0; k < 3; ++k)
            chunk = (chunk << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            line += k <= n ? kAlphabet[(chunk >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return line;
}

// The base64 line with its decoded bytes changed.
std::string Rebased(const std::string& line, const std::function<void(std::string&)>& change) {
    std::string bytes = FromBase64(line);
    change(bytes);
    return ToBase64(bytes);
}

enum class Outcome { Accepted, Malformed, Foreign, BadSignature, BadTrustedComment };

// Any other exception is not caught and fails the test.
Outcome Check(const MinisignKey& key, const std::string& data, const std::string& signature) {
    try {
        key.Verify(Bytes(data), signature);
        return Outcome::Accepted;
    } catch (const EMalformedSignature&) {
        return Outcome::Malformed;
    } catch (const EForeignSignature&) {
        return Outcome::Foreign;
    } catch (const EBadSignature&) {
        return Outcome::BadSignature;
    } catch (const EBadTrustedComment&) {
        return Outcome::BadTrustedComment;
    }
}

class MinisignTest : public ::testing::Test {
  protected:
    // Made once because both tests share them. They are deleted when the suite ends.
    static void SetUpTestSuite() {
        maker_ = new MinisignKeyPair;
        other_ = new MinisignKeyPair;
    }
    static void TearDownTestSuite() {
        delete maker_;
        delete other_;
    }
    static MinisignKeyPair* maker_;
    static MinisignKeyPair* other_;
};

MinisignKeyPair* MinisignTest::maker_ = nullptr;
MinisignKeyPair* MinisignTest::other_ = nullptr;

TEST_F(MinisignTest, AcceptsWhatTheToolAcceptsAndRefusesWhatItRefuses) {
    // The s suffix keeps the bytes after the embedded \x00; a plain literal would end there.
    const std::string data = "SPIS\x1a the archive's bytes \x00\xff and more"s;
    const std::string prehashed = maker_->Sign(data);
    const std::string legacy = maker_->Sign(data, true);
    // A signature file has four lines: the untrusted comment, the signature, the trusted comment
    // and the global signature.
    ASSERT_EQ(LinesOf(prehashed).size(), 4u);
    ASSERT_EQ(LinesOf(prehashed)[1].substr(0, 2), "RU");  // "ED"
    ASSERT_EQ(LinesOf(legacy)[1].substr(0, 2), "RW");     // "Ed"
    // 1 MiB of base64 letters broken into lines by a newline at every 80th byte, the first byte
    // included.
    std::string megabyte(1 << 20, 'A');
    for (std::size_t i = 0; i < megabyte.size(); i += 80) megabyte[i] = '\n';

    struct Case {
        const char* name;
        std::string data;
        std::string signature;
        Outcome outcome;
    };
    // Only the first six cases are accepted. Each case is also put to the tool, which must agree.
    const Case cases[] = {
        {"of the hash, as the tool signs by default", data, prehashed, Outcome::Accepted},
        {"of the data themselves (legacy)", data, legacy, Outcome::Accepted},
        {"an empty file", "", maker_->Sign(""), Outcome::Accepted},
        {"CR LF line ends", data, Joined(LinesOf(prehashed), "\r\n"), Outcome::Accepted},
        {"no line end after the last line", data, prehashed.substr(0, prehashed.size() - 1),
         Outcome::Accepted},
        {"a line after the signature", data, prehashed + "more\n", Outcome::Accepted},

        {"of other data", data + "!", prehashed, Outcome::BadSignature},
        {"of other data, legacy", data + "!", legacy, Outcome::BadSignature},
        {"of a different archive", data, maker_->Sign("another archive"), Outcome::BadSignature},
        {"by another key", data, other_->Sign(data), Outcome::Foreign},
        {"by another key claiming this key's id", data,
         WithLine(other_->Sign(data), 1,
                  [&](std::string line) {
                      // Bytes 2 to 9 of this key's signature line replace the other key's, so
                      // Verify finds this key's id and reports a bad signature instead of a
                      // foreign one.
                      const std::string ours = FromBase64(LinesOf(prehashed)[1]);
                      return Rebased(line, [&](std::string& bytes) {
                          bytes.replace(2, 8, ours.substr(2, 8));
                      });
                  }),
         Outcome::BadSignature},
        {"a hash signature marked as of the data", data,
         WithLine(prehashed, 1,
                  [](std::string line) {
                      // Only byte 1 differs between the two accepted markers, so setting it to 'd'
                      // makes a hash signature claim the legacy form. It then fails as a bad
                      // signature, whereas 'X' names no known algorithm and is malformed.
                      return Rebased(line, [](std::string& bytes) { bytes[1] = 'd'; });
                  }),
         Outcome::BadSignature},
        {"an unknown algorithm", data,
         WithLine(prehashed, 1,
                  [](std::string line) {
                      return Rebased(line, [](std::string& bytes) { bytes[1] = 'X'; });
                  }),
         Outcome::Malformed},
        {"a changed trusted comment", data,
         WithLine(prehashed, 2, [](std::string line) { return line + "!"; }),
         Outcome::BadTrustedComment},
        {"a garbled global signature", data,
         WithLine(prehashed, 3,
                  [](std::string line) {
                      return Rebased(line, [](std::string& bytes) { bytes[10] ^= 1; });
                  }),
         Outcome::BadTrustedComment},
        {"a garbled signature", data,
         WithLine(prehashed, 1,
                  [](std::string line) {
                      return Rebased(line, [](std::string& bytes) { bytes[40] ^= 1; });
                  }),
         Outcome::BadSignature},
        {"a signature a byte short", data,
         WithLine(prehashed, 1,
                  [](std::string line) {
                      // The lengths are exact, so one byte short or long is malformed, not a bad
                      // signature.
                      return Rebased(line, [](std::string& bytes) { bytes.pop_back(); });
                  }),
         Outcome::Malformed},
        {"a global signature a byte long", data,
         WithLine(prehashed, 3,
                  [](std::string line) {
                      return Rebased(line, [](std::string& bytes) { bytes += 'x'; });
                  }),
         Outcome::Malformed},
        {"not base64", data, WithLine(prehashed, 1, [](std::string line) { return "*" + line; }),
         Outcome::Malformed},
        {"base64 without its padding", data,
         WithLine(prehashed, 1, [](std::string line) { return line.substr(0, line.size() - 1); }),
         Outcome::Malformed},
        {"a blank after the signature", data,
         WithLine(prehashed, 1, [](std::string line) { return line + " "; }), Outcome::Malformed},
        {"no untrusted comment line", data,
         WithLine(prehashed, 0, [](std::string) { return "comment: x"; }), Outcome::Malformed},
        {"no trusted comment line", data,
         WithLine(prehashed, 2, [](std::string line) { return line.substr(8); }),
         Outcome::Malformed},
        {"cut after three lines", data,
         prehashed.substr(0, prehashed.rfind('\n', prehashed.size() - 2) + 1), Outcome::Malformed},
        {"cut in half", data, prehashed.substr(0, prehashed.size() / 2), Outcome::Malformed},
        {"empty", data, "", Outcome::Malformed},
        {"a megabyte of base64 letters", data, megabyte, Outcome::Malformed},
        {"the public key file", data, ReadFileBytes(maker_->PublicKeyFile()), Outcome::Malformed},
    };
    // The key is read from the bare base64 line of the public key, not from the whole file.
    const MinisignKey key = MinisignKey::FromBase64(maker_->PublicKey());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(key, c.data, c.signature), c.outcome);
        // The tool accepts exactly the cases marked Accepted.
        EXPECT_EQ(maker_->ToolAccepts(c.data, c.signature), c.outcome == Outcome::Accepted);
    }
}

TEST_F(MinisignTest, PublicKeysAreTheBase64LineOfAPublicKeyFile) {
    const MinisignKey key = MinisignKey::FromBase64(maker_->PublicKey());
    // Keys compare by content: two reads of one line are equal, and different pairs differ.
    EXPECT_EQ(key, MinisignKey::FromBase64(maker_->PublicKey()));
    EXPECT_FALSE(key == MinisignKey::FromBase64(other_->PublicKey()));

    const std::string line = maker_->PublicKey();
    const std::string malformed[] = {
        "",
        "untrusted comment: minisign public key",
        ReadFileBytes(maker_->PublicKeyFile()),
        line + "\n",
        line.substr(0, line.size() - 4),
        line + "AAAA",
        Rebased(line, [](std::string& bytes) { bytes[1] = 'D'; }),
        // A signature's line is no key.
        LinesOf(maker_->Sign("x"))[1],
    };
    // Each must throw EMalformedPublicKey: empty text, the comment line, the whole file, a
    // trailing newline, four letters short or long, a changed byte 1 and a signature line.
    for (const auto& text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_THROW(MinisignKey::FromBase64(text), EMalformedPublicKey);
    }
}

}  // namespace
}  // namespace kf
