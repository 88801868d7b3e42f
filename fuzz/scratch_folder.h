#pragma once

// The files a harness hands to code that reads from disk: written into a private folder that
// is made once per process and removed when the process ends.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kf::fuzz {

// The folder, ending in '/'.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "kf-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern + "/";
    }();
    static const int removedAtExit = std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    });
    (void)removedAtExit;
    return folder;
}

// Writes the input to the file, replacing what it held.
inline void WriteScratchFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size)) std::abort();
    std::fclose(file);
}

}  // namespace kf::fuzz
