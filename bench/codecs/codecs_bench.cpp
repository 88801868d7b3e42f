// Encode and decode speed and compressed size of the entry codecs on about 25 MB of this
// machine's files (headers, documentation, a large program), with zlib's deflate level 6 and
// inflate on the same entries as the yardstick.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "codec_io.h"
#include "codecs.h"
#include "kf/codec.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A read-only view as a source stream: no copy per run.
class ViewStream : public kf::TStream {
  public:
    explicit ViewStream(const Bytes& bytes) : bytes_(bytes) {}
    std::size_t Read(void* buffer, std::size_t count) override {
        std::size_t n = std::min(count, bytes_.size() - pos_);
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, kf::SeekOrigin origin) override {
        std::int64_t base = origin == kf::SeekOrigin::Begin     ? 0
                            : origin == kf::SeekOrigin::Current ? static_cast<std::int64_t>(pos_)
                                                                : Size();
        pos_ = static_cast<std::size_t>(std::clamp<std::int64_t>(base + offset, 0, Size()));
        return static_cast<std::int64_t>(pos_);
    }
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }

  private:
    const Bytes& bytes_;
    std::size_t pos_ = 0;
};

// An appending sink whose storage is kept between runs.
class SinkStream : public kf::TStream {
  public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    std::int64_t Seek(std::int64_t, kf::SeekOrigin) override { return Size(); }
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes.size()); }
    Bytes bytes;
};

Bytes ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files under `root` in name order, concatenated up to `limit` bytes.
Bytes Gather(const fs::path& root, std::size_t limit, bool skipCompressed) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; it != end; it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        auto ext = it->path().extension().string();
        if (skipCompressed && (ext == ".gz" || ext == ".xz" || ext == ".bz2")) continue;
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    Bytes all;
    for (const auto& f : files) {
        if (all.size() >= limit) break;
        Bytes b = ReadFile(f);
        all.insert(all.end(), b.begin(), b.end());
    }
    if (all.size() > limit) all.resize(limit);
    return all;
}

struct Entry {
    std::string name;
    Bytes data;
};

const std::vector<Entry>& Corpus() {
    static const std::vector<Entry> corpus = [] {
        std::vector<Entry> c;
        c.push_back({"/usr/include", Gather("/usr/include", 12 << 20, true)});
        c.push_back({"/usr/share/doc", Gather("/usr/share/doc", 4 << 20, true)});
        c.push_back({"/usr/bin/cmake", ReadFile("/usr/bin/cmake")});
        std::size_t total = 0;
        for (auto& e : c) {
            std::printf("corpus: %-16s %10zu bytes\n", e.name.c_str(), e.data.size());
            total += e.data.size();
        }
        std::printf("corpus: %-16s %10zu bytes\n", "total", total);
        return c;
    }();
    return corpus;
}

std::size_t CorpusSize() {
    std::size_t total = 0;
    for (const auto& e : Corpus()) total += e.data.size();
    return total;
}

// Without the driver's output budget, so RLE can run on data that does not shrink.
Bytes Encode(std::uint8_t method, const Bytes& data) {
    ViewStream source(data);
    SinkStream dest;
    dest.bytes.reserve(data.size() + data.size() / 8);
    kf::codec::CodecIo::Options options;
    options.inputBudget = static_cast<std::int64_t>(data.size());
    options.outputBudget = std::int64_t{1} << 40;
    kf::codec::CodecIo io(dest, source, options);
    switch (method) {
        case kf::kMethodRLE:
            kf::codec::RleEncode(io);
            break;
        case kf::kMethodLZH:
            kf::codec::LzhEncode(io);
            break;
        default:
            kf::codec::Lh5Encode(io);
            break;
    }
    io.Flush();
    return std::move(dest.bytes);
}

Bytes Deflate(const Bytes& data) {
    uLongf size = compressBound(data.size());
    Bytes out(size);
    compress2(out.data(), &size, data.data(), data.size(), 6);
    out.resize(size);
    return out;
}

// Encoded corpus per method, made once; 0 stands for zlib.
const std::vector<Bytes>& Encoded(int method) {
    static std::map<int, std::vector<Bytes>> cache;
    auto& enc = cache[method];
    if (enc.empty())
        for (const auto& e : Corpus())
            enc.push_back(method == 0 ? Deflate(e.data)
                                      : Encode(static_cast<std::uint8_t>(method), e.data));
    return enc;
}

std::size_t EncodedSize(int method) {
    std::size_t n = 0;
    for (const auto& b : Encoded(method)) n += b.size();
    return n;
}

struct Figures {
    double encodeMBs = 0, decodeMBs = 0;
    std::size_t size = 0;
};
std::map<std::string, Figures> figures;

void SetCounters(benchmark::State& state, int method) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CorpusSize()));
    state.counters["size"] = static_cast<double>(EncodedSize(method));
    state.counters["ratio"] = static_cast<double>(EncodedSize(method)) / CorpusSize();
}

void BM_Encode(benchmark::State& state, int method) {
    Corpus();
    for (auto _ : state)
        for (const auto& e : Corpus()) {
            Bytes out =
                method == 0 ? Deflate(e.data) : Encode(static_cast<std::uint8_t>(method), e.data);
            benchmark::DoNotOptimize(out.data());
        }
    SetCounters(state, method);
}

void BM_Decode(benchmark::State& state, int method) {
    const auto& enc = Encoded(method);
    const auto& corpus = Corpus();
    SinkStream dest;
    dest.bytes.reserve(CorpusSize());
    Bytes plain;
    auto expand = [&](std::size_t i) {
        dest.bytes.clear();
        ViewStream source(enc[i]);
        kf::RunCodec({}, dest, source, static_cast<std::int64_t>(enc[i].size()),
                     static_cast<std::int64_t>(corpus[i].data.size()),
                     static_cast<std::uint8_t>(method), kf::CodecMode::Expand, false);
    };
    for (std::size_t i = 0; method != 0 && i < corpus.size(); ++i) {
        expand(i);
        if (dest.bytes != corpus[i].data) state.SkipWithError("round trip differs");
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < corpus.size(); ++i) {
            const auto size = corpus[i].data.size();
            if (method == 0) {
                plain.resize(size);
                uLongf n = size;
                uncompress(plain.data(), &n, enc[i].data(), enc[i].size());
            } else {
                expand(i);
            }
        }
    }
    SetCounters(state, method);
}

// Remembers each run's throughput for the closing comparison.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Single runs, or the median when repeated.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const std::string& name = run.run_name.function_name;
            auto slash = name.find('/');
            if (slash == std::string::npos) continue;
            std::string codec = name.substr(slash + 1);
            double seconds = run.GetAdjustedCPUTime() * 1e-3;  // time unit is ms
            double mbs = CorpusSize() / 1e6 / seconds;
            auto& f = figures[codec];
            (name.rfind("Encode", 0) == 0 ? f.encodeMBs : f.decodeMBs) = mbs;
            f.size = static_cast<std::size_t>(run.counters.at("size").value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintSummary() {
    std::printf("\n%-6s %12s %12s %12s %8s\n", "codec", "encode MB/s", "decode MB/s", "size",
                "ratio");
    for (const char* name : {"RLE", "LZH", "LH5", "zlib6"}) {
        const auto& f = figures[name];
        std::printf("%-6s %12.1f %12.1f %12zu %8.3f\n", name, f.encodeMBs, f.decodeMBs, f.size,
                    static_cast<double>(f.size) / CorpusSize());
    }
    // Sizes per entry, for the codecs that ran.
    const std::pair<const char*, int> sized[] = {
        {"LZH", kf::kMethodLZH}, {"LH5", kf::kMethodLH5}, {"zlib6", 0}};
    std::printf("\n%-16s %12s", "entry", "bytes");
    for (const auto& [name, method] : sized) std::printf(" %12s", name);
    std::printf("\n");
    for (std::size_t i = 0; i < Corpus().size(); ++i) {
        std::printf("%-16s %12zu", Corpus()[i].name.c_str(), Corpus()[i].data.size());
        for (const auto& [name, method] : sized)
            std::printf(" %12zu", figures[name].size ? Encoded(method)[i].size() : std::size_t{0});
        std::printf("\n");
    }
    const auto& lh5 = figures["LH5"];
    const auto& lzh = figures["LZH"];
    const auto& z = figures["zlib6"];
    std::printf("\nLH5 decode / inflate   %.2f (goal >= 0.70)\n", lh5.decodeMBs / z.decodeMBs);
    std::printf("LH5 size / deflate     %.3f (goal <= 1.10)\n",
                static_cast<double>(lh5.size) / z.size);
    std::printf("LH5 encode / deflate   %.2f (goal >= 1.00)\n", lh5.encodeMBs / z.encodeMBs);
    std::printf("LZH decode / inflate   %.2f (goal >= 0.25)\n", lzh.decodeMBs / z.decodeMBs);
}

}  // namespace

int main(int argc, char** argv) {
    const std::pair<const char*, int> codecs[] = {
        {"RLE", kf::kMethodRLE}, {"LZH", kf::kMethodLZH}, {"LH5", kf::kMethodLH5}, {"zlib6", 0}};
    for (const auto& [name, method] : codecs) {
        benchmark::RegisterBenchmark((std::string("Encode/") + name).c_str(), BM_Encode, method)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Decode/") + name).c_str(), BM_Decode, method)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    Corpus();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary();
    benchmark::Shutdown();
    return 0;
}
