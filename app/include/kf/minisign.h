#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "kf/exception.h"

namespace kf {

// Why a minisign key or signature was refused; one class per failure.
class EMinisignError : public Exception {
  public:
    using Exception::Exception;
};
class EMalformedPublicKey : public EMinisignError {
  public:
    EMalformedPublicKey();
};
class EMalformedSignature : public EMinisignError {
  public:
    EMalformedSignature();
};
// Made by another key than the one that checks it.
class EForeignSignature : public EMinisignError {
  public:
    EForeignSignature();
};
// Made by the key, but not for these data.
class EBadSignature : public EMinisignError {
  public:
    EBadSignature();
};
// The trusted comment is not the one that was signed.
class EBadTrustedComment : public EMinisignError {
  public:
    EBadTrustedComment();
};

// An Ed25519 public key in the minisign format, checking the signature files that
// `minisign -S` writes: of the data themselves ("Ed") or of their BLAKE2b-512 hash ("ED").
class MinisignKey {
  public:
    // The base64 line of a minisign public key file. Throws EMalformedPublicKey.
    static MinisignKey FromBase64(std::string_view line);

    // Accepts the signature file only when it is well formed, made by this key, for these
    // data, with its trusted comment as signed; otherwise throws the EMinisignError of the
    // first failure.
    void Verify(std::span<const std::uint8_t> data, std::string_view signatureFile) const;

    bool operator==(const MinisignKey&) const = default;

  private:
    MinisignKey() = default;

    std::array<std::uint8_t, 8> keyId_{};
    std::array<std::uint8_t, 32> key_{};
};

}  // namespace kf
