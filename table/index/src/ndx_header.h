#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kf/ndx_index.h"

namespace kf::ndx {

// The header block (block 0) of an index file.
struct Header {
    std::uint32_t root = 0;
    std::uint32_t blockCount = 0;
    NdxKeyDef keyDef;
    std::size_t entryLength = 0;
    std::size_t maxKeys = 0;

    // Checks the keyDef (type letter, key length, expression length) and derives the sizes.
    static Header FromKeyDef(const NdxKeyDef& keyDef);
    // Throws EIndexCorrupt when the block does not describe an index of fileSize bytes.
    static Header Decode(const std::uint8_t* block, std::uint64_t fileSize,
                         const std::string& fileName);
    void Encode(std::uint8_t* block) const;
};

}  // namespace kf::ndx
