#include <gtest/gtest.h>

#include <filesystem>

#include "kf/compress.h"
#include "temp_dir.h"

namespace kf {
namespace {

// Counts output without keeping it, and stops an entry that claims too much.
class CappedSink : public TStream {
  public:
    class EFull : public Exception {
      public:
        EFull() : Exception("Output limit reached") {}
    };
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void*, std::size_t count) override {
        if (size_ + static_cast<std::int64_t>(count) > (1 << 18)) throw EFull();
        size_ += static_cast<std::int64_t>(count);
        return count;
    }
    std::int64_t Seek(std::int64_t, SeekOrigin) override { return size_; }
    std::int64_t Size() override { return size_; }

  private:
    std::int64_t size_ = 0;
};

// Every input the fuzzer kept ends in an archive error at worst, under both keys.
TEST(FuzzCorpus, EveryKeptInputListsAndExpandsInOrder) {
    const auto corpus = std::filesystem::path(KF_SOURCE_DIR) / "fuzz" / "archive" / "corpus";
    int inputs = 0;
    for (const auto& file : std::filesystem::directory_iterator(corpus)) {
        std::string bytes = test::ReadFileBytes(file.path());
        TMemoryStream archive(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        for (std::int32_t key : {0, 517204938}) {
            TCompress compress;
            compress.SetKey(key);
            compress.OnRecognize = [](const std::string&, bool& recognized) { recognized = true; };
            TEntryList list;
            try {
                compress.ListArchive(archive, list);
            } catch (const Exception&) {
            }
            for (const TEntryLine& line : list) {
                CappedSink sink;
                try {
                    compress.ExpandEntryToStream(archive, sink, line.text);
                } catch (const Exception&) {
                }
            }
        }
        ++inputs;
    }
    EXPECT_GT(inputs, 50);
}

}  // namespace
}  // namespace kf
