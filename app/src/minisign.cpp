#include "kf/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kf {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kPlain = "Ed";      // Ed25519 over the data
constexpr std::string_view kPrehashed = "ED";  // Ed25519 over the data's BLAKE2b-512 hash
constexpr std::size_t kAlgorithmSize = 2;
constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kSignatureSize = crypto_sign_BYTES;
constexpr std::size_t kPublicKeySize = crypto_sign_PUBLICKEYBYTES;

using Signature = std::array<std::uint8_t, kSignatureSize>;

// The bytes of one base64 line (standard alphabet, padded), only when it decodes whole to
// exactly `size` bytes.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != size)
        return std::nullopt;
    return bytes;
}

// The file's lines, each without its line end ("\n", and any "\r" before it).
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

struct SignatureFile {
    bool prehashed = false;
    std::array<std::uint8_t, kKeyIdSize> keyId{};
    Signature signature{};
    std::string_view trustedComment;
    Signature globalSignature{};
};

// untrusted comment, algorithm + key id + signature, trusted comment, global signature.
SignatureFile Parse(std::string_view text) {
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) ||
        !lines[2].starts_with(kTrustedPrefix))
        throw EMalformedSignature();
    const auto first = DecodeBase64(lines[1], kAlgorithmSize + kKeyIdSize + kSignatureSize);
    const auto global = DecodeBase64(lines[3], kSignatureSize);
    if (!first || !global) throw EMalformedSignature();
    const std::string_view algorithm(reinterpret_cast<const char*>(first->data()), kAlgorithmSize);
    if (algorithm != kPlain && algorithm != kPrehashed) throw EMalformedSignature();
    SignatureFile file;
    file.prehashed = algorithm == kPrehashed;
    const auto keyId = first->begin() + kAlgorithmSize;
    std::copy_n(keyId, kKeyIdSize, file.keyId.begin());
    std::copy_n(keyId + kKeyIdSize, kSignatureSize, file.signature.begin());
    file.trustedComment = lines[2].substr(kTrustedPrefix.size());
    std::copy_n(global->begin(), kSignatureSize, file.globalSignature.begin());
    return file;
}

bool Verifies(const Signature& signature, std::span<const std::uint8_t> message,
              const std::array<std::uint8_t, kPublicKeySize>& key) {
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       key.data()) == 0;
}

}  // namespace

EMalformedPublicKey::EMalformedPublicKey() : EMinisignError("Malformed minisign public key") {}
EMalformedSignature::EMalformedSignature() : EMinisignError("Malformed minisign signature") {}
EForeignSignature::EForeignSignature() : EMinisignError("Signature made by another key") {}
EBadSignature::EBadSignature() : EMinisignError("Signature does not match the data") {}
EBadTrustedComment::EBadTrustedComment()
    : EMinisignError("Trusted comment does not match its signature") {}

MinisignKey MinisignKey::FromBase64(std::string_view line) {
    const auto bytes = DecodeBase64(line, kAlgorithmSize + kKeyIdSize + kPublicKeySize);
    if (!bytes || !std::equal(kPlain.begin(), kPlain.end(), bytes->begin()))
        throw EMalformedPublicKey();
    MinisignKey key;
    const auto keyId = bytes->begin() + kAlgorithmSize;
    std::copy_n(keyId, kKeyIdSize, key.keyId_.begin());
    std::copy_n(keyId + kKeyIdSize, kPublicKeySize, key.key_.begin());
    return key;
}

void MinisignKey::Verify(std::span<const std::uint8_t> data, std::string_view signatureFile) const {
    // Without a working library nothing verifies.
    if (sodium_init() < 0) throw EBadSignature();
    const SignatureFile file = Parse(signatureFile);
    if (file.keyId != keyId_) throw EForeignSignature();
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    if (file.prehashed)
        crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    if (!Verifies(file.signature, file.prehashed ? std::span<const std::uint8_t>(hash) : data,
                  key_))
        throw EBadSignature();
    std::vector<std::uint8_t> signedComment(file.signature.begin(), file.signature.end());
    signedComment.insert(signedComment.end(), file.trustedComment.begin(),
                         file.trustedComment.end());
    if (!Verifies(file.globalSignature, signedComment, key_)) throw EBadTrustedComment();
}

}  // namespace kf
