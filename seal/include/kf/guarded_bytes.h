#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kf {

// Bytes in libsodium's guarded memory: kept out of the swap where the system allows it,
// fenced by guard pages, and wiped when released.
class TGuardedBytes {
  public:
    // Throws std::bad_alloc when the memory cannot be had.
    explicit TGuardedBytes(std::size_t size);
    // A copy of the bytes.
    explicit TGuardedBytes(std::span<const std::uint8_t> bytes);
    explicit TGuardedBytes(std::string_view bytes);
    TGuardedBytes(TGuardedBytes&& other) noexcept;
    TGuardedBytes& operator=(TGuardedBytes&& other) noexcept;
    TGuardedBytes(const TGuardedBytes&) = delete;
    TGuardedBytes& operator=(const TGuardedBytes&) = delete;
    ~TGuardedBytes();

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Overwrites memory that held a secret, in a way the compiler keeps.
void Wipe(void* data, std::size_t size);

}  // namespace kf
