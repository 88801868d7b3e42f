#include "ndx_header.h"

#include <algorithm>
#include <cstring>

#include "kf/ndx_errors.h"
#include "ndx_format.h"

namespace kf::ndx {

namespace {

bool IsKeyLetter(char c) {
    return c == 'C' || c == 'D' || c == 'F' || c == 'N';
}

std::size_t EntryLengthFor(std::size_t keyLength) {
    return (keyLength + 8 + 3) / 4 * 4;
}

}  // namespace

Header Header::FromKeyDef(const NdxKeyDef& keyDef) {
    if (keyDef.expression.size() > kMaxExpression)
        throw EKeyExpressionError(300, "Expression length exceeds 100 bytes");
    if (!IsKeyLetter(keyDef.typeLetter)) throw EIndexError(254, "Wrong parser return type");
    if (keyDef.keyLength < 1 || keyDef.keyLength > kMaxKeyLength) throw EIndexKeyLengthError();
    Header h;
    h.keyDef = keyDef;
    h.entryLength = EntryLengthFor(keyDef.keyLength);
    h.maxKeys = (kBlockSize - 8) / h.entryLength;
    return h;
}

Header Header::Decode(const std::uint8_t* block, std::uint64_t fileSize,
                      const std::string& fileName) {
    auto fail = [&](const std::string& why) { return EIndexCorrupt(fileName, why); };
    Header h;
    h.root = Get32(block + kRootAt);
    h.blockCount = Get32(block + kBlockCountAt);
    h.keyDef.typeLetter = static_cast<char>(block[kLetterAt]);
    h.keyDef.keyLength = Get16(block + kKeyLengthAt);
    h.maxKeys = Get16(block + kMaxKeysAt);
    h.entryLength = Get16(block + kEntryLengthAt);
    h.keyDef.unique = block[kUniqueAt] != 0;
    const char* text = reinterpret_cast<const char*>(block + kExpressionAt);
    h.keyDef.expression.assign(text, strnlen(text, kMaxExpression));

    if (!IsKeyLetter(h.keyDef.typeLetter)) throw fail("key type letter");
    if (Get16(block + kKeyTypeAt) != (h.keyDef.typeLetter == 'C' ? 0 : 1)) throw fail("key type");
    if (h.keyDef.keyLength < 1 || h.keyDef.keyLength > kMaxKeyLength) throw fail("key length");
    if (h.entryLength != EntryLengthFor(h.keyDef.keyLength)) throw fail("entry length");
    if (h.maxKeys != (kBlockSize - 8) / h.entryLength) throw fail("keys per node");
    if (h.blockCount < 2 || h.blockCount > fileSize / kBlockSize) throw fail("block count");
    if (h.root < 1 || h.root >= h.blockCount) throw fail("root block");
    return h;
}

void Header::Encode(std::uint8_t* block) const {
    std::memset(block, 0, kBlockSize);
    Put32(block + kRootAt, root);
    Put32(block + kBlockCountAt, blockCount);
    block[kLetterAt] = static_cast<std::uint8_t>(keyDef.typeLetter);
    Put16(block + kKeyLengthAt, static_cast<std::uint16_t>(keyDef.keyLength));
    Put16(block + kMaxKeysAt, static_cast<std::uint16_t>(maxKeys));
    Put16(block + kKeyTypeAt, keyDef.typeLetter == 'C' ? 0 : 1);
    Put16(block + kEntryLengthAt, static_cast<std::uint16_t>(entryLength));
    block[kUniqueAt] = keyDef.unique ? 1 : 0;
    std::memcpy(block + kExpressionAt, keyDef.expression.data(),
                std::min(keyDef.expression.size(), kMaxExpression));
}

}  // namespace kf::ndx
