#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kf::test {

// Appends bits most significant first, as the LZH and LH5 streams hold them.
class BitBuilder {
  public:
    BitBuilder& Put(int n, std::uint32_t value) {
        for (int i = n - 1; i >= 0; --i) {
            if (count_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (count_ % 8));
            ++count_;
        }
        return *this;
    }
    // The last byte may be partly filled, its remaining bits 0.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // The bytes that are filled completely.
    std::vector<std::uint8_t> WholeBytes() const {
        return {bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count_ / 8)};
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t count_ = 0;
};

}  // namespace kf::test
