// Lists arbitrary bytes as an archive and expands what the listing names.
#include <cstddef>
#include <cstdint>
#include <set>

#include "kf/compress.h"

namespace {

class ESinkFull : public kf::Exception {
  public:
    ESinkFull() : kf::Exception("Output limit reached") {}
};

// Takes output without keeping it, up to a limit: a tiny entry may claim gigabytes.
class CappedSink : public kf::TStream {
  public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void*, std::size_t count) override {
        if (size_ + static_cast<std::int64_t>(count) > kLimit) throw ESinkFull();
        size_ += static_cast<std::int64_t>(count);
        return count;
    }
    std::int64_t Seek(std::int64_t, kf::SeekOrigin) override { return size_; }
    std::int64_t Size() override { return size_; }

  private:
    static constexpr std::int64_t kLimit = 1 << 18;
    std::int64_t size_ = 0;
};

// Lists the archive under one key and expands every entry the listing names.
void ListAndExpand(kf::TMemoryStream& archive, std::int32_t key) {
    kf::TCompress compress;
    compress.SetKey(key);
    compress.OnRecognize = [](const std::string&, bool& recognized) { recognized = true; };
    kf::TEntryList list;
    try {
        compress.ListArchive(archive, list);
    } catch (const kf::Exception&) {
    }
    std::set<std::string> names;
    for (const kf::TEntryLine& line : list) names.insert(line.text);
    names.insert("?");  // most likely absent: walks every entry
    for (const std::string& name : names) {
        CappedSink sink;
        try {
            compress.ExpandEntryToStream(archive, sink, name);
        } catch (const kf::Exception&) {
        }
    }
}

}  // namespace

// Every input ends in an archive error at worst, with and without the program's key, so
// both sides of the lock get explored.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kf::TMemoryStream archive(std::vector<std::uint8_t>(data, data + size));
    for (std::int32_t key : {0, 517204938}) ListAndExpand(archive, key);
    return 0;
}
