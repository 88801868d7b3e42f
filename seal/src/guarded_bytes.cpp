#include "kf/guarded_bytes.h"

#include <sodium.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "sodium_ready.h"

namespace kf {

void seal::SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

TGuardedBytes::TGuardedBytes(std::size_t size) : size_(size) {
    seal::SodiumReady();
    // Zero bytes are one guarded byte: data() is never null.
    data_ = static_cast<std::uint8_t*>(sodium_malloc(size == 0 ? 1 : size));
    if (!data_) throw std::bad_alloc();
}

TGuardedBytes::TGuardedBytes(std::span<const std::uint8_t> bytes) : TGuardedBytes(bytes.size()) {
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

TGuardedBytes::TGuardedBytes(std::string_view bytes) : TGuardedBytes(bytes.size()) {
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

TGuardedBytes::TGuardedBytes(TGuardedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

TGuardedBytes& TGuardedBytes::operator=(TGuardedBytes&& other) noexcept {
    if (this != &other) {
        if (data_) sodium_free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

// sodium_free wipes before it releases.
TGuardedBytes::~TGuardedBytes() {
    if (data_) sodium_free(data_);
}

void Wipe(void* data, std::size_t size) {
    if (size > 0) sodium_memzero(data, size);
}

}  // namespace kf
