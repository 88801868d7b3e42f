// The RLE format: bytes stand for themselves except the escape 0x94. 0x94 0x00 is one byte
// 0x94; 0x94 n (1 to 255) is n - 1 more copies of the byte before the escape, so a run of k
// equal bytes (3 to 255) is the byte, 0x94 and k. The byte before the escape is 0 at the start
// of an entry (0x94 0x05 there gives four zero bytes) and is 0x94 after an escape pair, which
// the writer never follows with a run. There is no end mark: the decoder reads until the
// entry's data ends and writes at most the expanded size; a lone 0x94 at the very end is 0x94.
#include "codecs.h"

namespace kf::codec {

namespace {

constexpr std::uint8_t kEscape = 0x94;

}  // namespace

// 0x94 0 is a literal 0x94; 0x94 n repeats the byte before the escape n - 1 more times.
void RleDecode(CodecIo& io, std::int64_t size) {
    std::uint8_t last = 0;
    std::int64_t left = size;
    while (left > 0) {
        std::uint8_t b = io.ReadByte();
        if (io.EndOfInput()) return;
        if (b != kEscape) {
            io.WriteByte(b);
            --left;
        } else {
            std::uint8_t n = io.ReadByte();  // 0 once the input has ended
            if (n == 0) {
                io.WriteByte(kEscape);
                --left;
            }
            for (int i = 1; i < n && left > 0; ++i, --left) io.WriteByte(last);
        }
        last = b;
    }
}

namespace {

// A run of 1 or 2 is cheaper as literals; its first byte has already been written.
void PutRun(CodecIo& io, int count, std::uint8_t byte) {
    if (count <= 2) {
        for (int i = 1; i < count; ++i) io.WriteByte(byte);
    } else {
        io.WriteByte(kEscape);
        io.WriteByte(static_cast<std::uint8_t>(count));
    }
}

void PutLiteral(CodecIo& io, std::uint8_t b) {
    io.WriteByte(b);
    if (b == kEscape) io.WriteByte(0);
}

}  // namespace

void RleEncode(CodecIo& io) {
    std::uint8_t last = 0;
    int count = 0;
    bool inRun = false;
    bool first = true;
    for (;;) {
        std::uint8_t b = io.ReadByte();
        if (io.EndOfInput()) break;
        if (inRun) {
            if (b == last && count < 255) {
                ++count;
            } else {
                PutRun(io, count, last);
                PutLiteral(io, b);
                inRun = false;
            }
        } else if (b != kEscape && b == last && !first) {
            count = 2;
            inRun = true;
        } else {
            PutLiteral(io, b);
        }
        last = b;
        first = false;
    }
    if (inRun) PutRun(io, count, last);
}

}  // namespace kf::codec
