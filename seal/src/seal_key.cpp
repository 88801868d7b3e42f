#include "kf/seal_key.h"

#include <sodium.h>

#include "kf/seal_errors.h"
#include "sodium_ready.h"

namespace kf {

TSealKey::TSealKey(std::string_view password, const TSalt& salt, const TKdfParams& params)
    : key_(crypto_aead_xchacha20poly1305_ietf_KEYBYTES), salt_(salt), params_(params) {
    static_assert(sizeof(TSalt) == crypto_pwhash_SALTBYTES);
    if (crypto_pwhash(key_.data(), key_.size(), password.data(), password.size(), salt_.data(),
                      params_.passes, std::size_t{params_.memoryKiB} * 1024,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw ESealKeyNotMade();
}

TSealKey TSealKey::WithNewSalt(std::string_view password, const TKdfParams& params) {
    seal::SodiumReady();
    TSalt salt;
    randombytes_buf(salt.data(), salt.size());
    return TSealKey(password, salt, params);
}

}  // namespace kf
