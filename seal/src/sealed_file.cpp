// Layout, all integers little-endian:
//   0  8  magic "KFSEAL" 0x1A 0x0A
//   8  2  format version (1)
//  10  2  key derivation: 1 = Argon2id version 1.3
//  12  4  its memory in KiB
//  16  4  its passes
//  20  4  its lanes (1)
//  24 16  salt
//  40 24  nonce
//  64  8  length of the table bytes
//  72  n  ciphertext of the table bytes, then the 16-byte tag
//  end 32 BLAKE2b-256, unkeyed, of every byte before it
#include "kf/sealed_file.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "kf/seal_errors.h"
#include "sodium_ready.h"

namespace kf {
namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'K', 'F', 'S', 'E', 'A', 'L', 0x1A, 0x0A};
constexpr std::uint16_t kArgon2id13 = 1;
constexpr std::uint32_t kLanes = 1;

static_assert(kSealTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(std::tuple_size_v<decltype(TSealHeader::nonce)> ==
              crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);

std::uint64_t Get(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

void Put(std::uint8_t* p, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void EncodeHeader(const TSealHeader& h, std::uint8_t* out) {
    std::copy(kMagic.begin(), kMagic.end(), out);
    Put(out + 8, h.version, 2);
    Put(out + 10, kArgon2id13, 2);
    Put(out + 12, h.kdf.memoryKiB, 4);
    Put(out + 16, h.kdf.passes, 4);
    Put(out + 20, kLanes, 4);
    std::copy(h.salt.begin(), h.salt.end(), out + 24);
    std::copy(h.nonce.begin(), h.nonce.end(), out + 40);
    Put(out + 64, h.plainLength, 8);
}

TSealHeader DecodeHeader(const std::uint8_t* in) {
    TSealHeader h;
    h.version = static_cast<std::uint16_t>(Get(in + 8, 2));
    h.kdf.memoryKiB = static_cast<std::uint32_t>(Get(in + 12, 4));
    h.kdf.passes = static_cast<std::uint32_t>(Get(in + 16, 4));
    std::copy_n(in + 24, h.salt.size(), h.salt.begin());
    std::copy_n(in + 40, h.nonce.size(), h.nonce.begin());
    h.plainLength = Get(in + 64, 8);
    return h;
}

std::array<std::uint8_t, kSealChecksumSize> Checksum(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, kSealChecksumSize> sum;
    crypto_generichash(sum.data(), sum.size(), bytes.data(), bytes.size(), nullptr, 0);
    return sum;
}

bool Within(const TKdfParams& p) {
    return p.memoryKiB >= kSealKdfLeast.memoryKiB && p.memoryKiB <= kSealKdfMost.memoryKiB &&
           p.passes >= kSealKdfLeast.passes && p.passes <= kSealKdfMost.passes;
}

void CheckLength(std::span<const std::uint8_t> file, const TSealHeader& h,
                 const std::string& fileName) {
    if (h.plainLength > kSealedPlainMost)
        throw ESealedListDamaged(
            fileName, "its header claims " + std::to_string(h.plainLength) + " bytes of accounts");
    const std::uint64_t size = SealedSize(h.plainLength);
    if (file.size() < size) throw ESealedListDamaged(fileName, "it is cut short");
    if (file.size() > size) throw ESealedListDamaged(fileName, "it is longer than its header says");
}

}  // namespace

bool LooksSealed(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

std::uint64_t SealedSize(std::uint64_t plainLength) {
    return kSealHeaderSize + plainLength + kSealTagSize + kSealChecksumSize;
}

TSealHeader CheckSealedList(std::span<const std::uint8_t> file, const std::string& fileName) {
    seal::SodiumReady();
    const std::size_t shown = std::min(file.size(), kMagic.size());
    if (!std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(shown),
                    kMagic.begin()) ||
        file.empty())
        throw ENotSealedList(fileName);
    if (file.size() < kSealHeaderSize) throw ESealedListDamaged(fileName, "it is cut short");
    const TSealHeader h = DecodeHeader(file.data());
    if (h.version != kSealVersion) throw ESealedListVersion(fileName, h.version);
    CheckLength(file, h, fileName);
    const std::size_t summed = file.size() - kSealChecksumSize;
    const auto sum = Checksum(file.first(summed));
    if (!std::equal(sum.begin(), sum.end(), file.begin() + static_cast<std::ptrdiff_t>(summed)))
        throw ESealedListDamaged(fileName, "its checksum does not match its contents");
    if (Get(file.data() + 10, 2) != kArgon2id13 || Get(file.data() + 20, 4) != kLanes ||
        !Within(h.kdf))
        throw ESealedListParameters(fileName, h.kdf.memoryKiB, h.kdf.passes);
    return h;
}

std::vector<std::uint8_t> SealList(std::span<const std::uint8_t> plain, const TSealKey& key) {
    seal::SodiumReady();
    TSealHeader h;
    h.kdf = key.Params();
    h.salt = key.Salt();
    randombytes_buf(h.nonce.data(), h.nonce.size());
    h.plainLength = plain.size();
    std::vector<std::uint8_t> file(SealedSize(plain.size()));
    EncodeHeader(h, file.data());
    unsigned long long sealed = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(file.data() + kSealHeaderSize, &sealed, plain.data(),
                                               plain.size(), file.data(), kSealHeaderSize, nullptr,
                                               h.nonce.data(), key.data());
    const std::size_t summed = file.size() - kSealChecksumSize;
    const auto sum = Checksum(std::span(file).first(summed));
    std::copy(sum.begin(), sum.end(), file.begin() + static_cast<std::ptrdiff_t>(summed));
    return file;
}

TGuardedBytes UnsealList(std::span<const std::uint8_t> file, const TSealKey& key) {
    if (file.size() < kSealHeaderSize) throw std::invalid_argument("not a checked sealed list");
    const TSealHeader h = DecodeHeader(file.data());
    if (file.size() != SealedSize(h.plainLength))
        throw std::invalid_argument("not a checked sealed list");
    TGuardedBytes plain(h.plainLength);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            plain.data(), nullptr, nullptr, file.data() + kSealHeaderSize,
            h.plainLength + kSealTagSize, file.data(), kSealHeaderSize, h.nonce.data(),
            key.data()) != 0)
        throw EWrongAccessPassword();
    return plain;
}

}  // namespace kf
