// Opens arbitrary bytes as an index file and walks its keys in order, both ways, then seeks
// the first key read. A walk never gives more entries than the file has room for.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kf/ndx_errors.h"
#include "kf/ndx_index.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = kf::fuzz::ScratchFolder() + "fuzz.ndx";
    kf::fuzz::WriteScratchFile(file, data, size);
    // Every entry takes at least 12 bytes of a node block.
    const std::size_t room = size / 12;
    try {
        auto index = kf::NdxIndex::Open(file);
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
