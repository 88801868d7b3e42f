// The entry codecs. None of their streams has a header: the entry header holds both sizes, the
// decoders stop at the expanded size, and each decoder's file says how a stream ends.
#pragma once

#include <cstdint>

#include "codec_io.h"

namespace kf::codec {

// RLE: escape byte 0x94. The decoder runs until the input ends, writing at most `size` bytes.
void RleDecode(CodecIo& io, std::int64_t size);
void RleEncode(CodecIo& io);

// LZH: 4096-byte window, adaptive Huffman literals and lengths.
void LzhDecode(CodecIo& io, std::int64_t size);
void LzhEncode(CodecIo& io);

// LH5: 8192-byte window, blocks of static Huffman codes.
void Lh5Decode(CodecIo& io, std::int64_t size);
void Lh5Encode(CodecIo& io);

}  // namespace kf::codec
