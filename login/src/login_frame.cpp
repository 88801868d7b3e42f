#include "kf/login_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kf/login_errors.h"

namespace kf {

std::string LoginFrame(std::string_view message) {
    if (message.size() > kMaxLoginMessage) throw ELoginFrameTooLong();
    const auto length = static_cast<std::uint32_t>(message.size());
    std::string frame(kLoginFrameHeader, '\0');
    std::memcpy(frame.data(), &length, kLoginFrameHeader);
    frame.append(message);
    return frame;
}

bool TLoginFrameReader::Feed(std::string_view bytes) {
    while (!bytes.empty() && !Whole()) {
        const std::size_t wanted =
            buffer_.size() < kLoginFrameHeader ? kLoginFrameHeader : kLoginFrameHeader + Length();
        const std::size_t take = std::min(bytes.size(), wanted - buffer_.size());
        buffer_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (buffer_.size() == kLoginFrameHeader && Length() > kMaxLoginMessage)
            throw ELoginFrameTooLong();
    }
    return Whole();
}

bool TLoginFrameReader::Whole() const {
    return buffer_.size() >= kLoginFrameHeader && buffer_.size() == kLoginFrameHeader + Length();
}

std::string_view TLoginFrameReader::Message() const {
    if (!Whole()) throw ELoginFrameCut();
    return std::string_view(buffer_).substr(kLoginFrameHeader);
}

std::size_t TLoginFrameReader::Length() const {
    std::uint32_t length = 0;
    std::memcpy(&length, buffer_.data(), kLoginFrameHeader);
    return length;
}

}  // namespace kf
