// Opens arbitrary bytes as an index file and walks its keys in order, both ways, then seeks
// the first key read. A walk never gives more entries than the file has room for.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kf/ndx_errors.h"
#include "kf/ndx_index.h"

namespace {

// In a private folder made once per process and removed when it ends.
std::string& FolderName() {
    static std::string name;
    return name;
}

void RemoveFolder() {
    std::error_code error;
    std::filesystem::remove_all(FolderName(), error);
}

std::string File() {
    static const bool made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kf-fuzz-index-XXXXXX");
        if (!::mkdtemp(pattern.data())) std::abort();
        FolderName() = pattern;
        std::atexit(RemoveFolder);
        return true;
    }();
    (void)made;
    return FolderName() + "/fuzz.ndx";
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size)) std::abort();
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteFile(File(), data, size);
    // Every entry takes at least 12 bytes of a node block.
    const std::size_t room = size / 12;
    try {
        auto index = kf::NdxIndex::Open(File());
        const std::size_t keyLength = index->KeyDef().keyLength;
        std::vector<std::uint8_t> first;
        std::size_t forward = 0;
        for (std::uint32_t r = index->First(); r != 0; r = index->Next()) {
            if (first.empty()) first.assign(index->CurrentKey(), index->CurrentKey() + keyLength);
            if (++forward > room) std::abort();
        }
        std::size_t backward = 0;
        for (std::uint32_t r = index->Last(); r != 0; r = index->Prev()) {
            if (++backward > room) std::abort();
        }
        if (!first.empty()) index->Seek(first.data());
    } catch (const kf::EIndexError&) {
    }
    return 0;
}
