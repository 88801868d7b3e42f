#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kf {

// A file as the system knows it, whatever name or descriptor leads to it.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// The file a name leads to (links followed); nothing when there is none.
std::optional<FileId> FileIdOf(const std::string& fileName);
// The file an open descriptor holds; nothing when the system cannot say.
std::optional<FileId> FileIdOf(int fd);

}  // namespace kf
