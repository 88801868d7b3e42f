#include "kf/codec.h"

namespace kf {

class ECodecAbsent : public Exception {
  public:
    ECodecAbsent() : Exception("This build has no codecs") {}
};

std::uint32_t RunCodec(const CodecSettings&, TStream&, TStream&, std::int64_t, std::int64_t,
                       std::uint8_t method, CodecMode mode, bool) {
    // Compressing falls back to storing; expanding can't.
    if (mode == CodecMode::Compress && method != kMethodCUS) throw EUnableToCompress();
    throw ECodecAbsent();
}

}  // namespace kf
