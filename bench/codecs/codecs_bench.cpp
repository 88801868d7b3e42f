// Encode and decode speed and compressed size of the entry codecs, with zlib's deflate level 6
// and inflate on the same entries as the yardstick, on two corpora made of this machine's
// files: "mixed", about 25 MB of headers, documentation and a large program, and
// "headers+binary", the system headers followed by a large program in one entry. Rounds of
// all benchmarks alternate in random order; the closing comparison takes each one's best
// round (processor time).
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

#include "best_of_rounds.h"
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

// The largest regular file directly in `dir`, the first in name order of equals.
fs::path LargestFile(const fs::path& dir) {
    std::vector<std::pair<std::uintmax_t, fs::path>> files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; it != end; it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            files.emplace_back(it->file_size(ec), it->path());
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    return files.empty() ? fs::path() : files.front().second;
}

// The headers directly in /usr/include in name order, then ctest (cmake's, which the build
// needs) or, where it is missing, the largest program in /usr/bin.
Bytes HeadersThenProgram() {
    std::vector<fs::path> headers;
    std::error_code ec;
    for (fs::directory_iterator it("/usr/include", ec), end; it != end; it.increment(ec)) {
        if (ec) break;
        if (it->path().extension() == ".h" && it->is_regular_file(ec))
            headers.push_back(it->path());
    }
    std::sort(headers.begin(), headers.end());
    Bytes all;
    for (const auto& h : headers) {
        Bytes b = ReadFile(h);
        all.insert(all.end(), b.begin(), b.end());
    }
    const fs::path program =
        fs::exists("/usr/bin/ctest") ? fs::path("/usr/bin/ctest") : LargestFile("/usr/bin");
    Bytes b = ReadFile(program);
    std::printf("corpus headers+binary: %zu headers, %zu bytes, then %s, %zu bytes\n",
                headers.size(), all.size(), program.c_str(), b.size());
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

struct Entry {
    std::string name;
    Bytes data;
};

enum CorpusId { kMixed, kHeadersBinary };
const char* const kCorpusNames[] = {"mixed", "headers+binary"};

const std::vector<Entry>& Corpus(CorpusId id) {
    static const std::vector<Entry> mixed = [] {
        std::vector<Entry> c;
        c.push_back({"/usr/include", Gather("/usr/include", 12 << 20, true)});
        c.push_back({"/usr/share/doc", Gather("/usr/share/doc", 4 << 20, true)});
        c.push_back({"/usr/bin/cmake", ReadFile("/usr/bin/cmake")});
        std::size_t total = 0;
        for (auto& e : c) {
            std::printf("corpus mixed: %-16s %10zu bytes\n", e.name.c_str(), e.data.size());
            total += e.data.size();
        }
        std::printf("corpus mixed: %-16s %10zu bytes\n", "total", total);
        return c;
    }();
    static const std::vector<Entry> headersBinary = {{"headers+binary", HeadersThenProgram()}};
    return id == kMixed ? mixed : headersBinary;
}

std::size_t CorpusSize(CorpusId id) {
    std::size_t total = 0;
    for (const auto& e : Corpus(id)) total += e.data.size();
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
const std::vector<Bytes>& Encoded(int method, CorpusId id) {
    static std::map<std::pair<int, CorpusId>, std::vector<Bytes>> cache;
    auto& enc = cache[{method, id}];
    if (enc.empty())
        for (const auto& e : Corpus(id))
            enc.push_back(method == 0 ? Deflate(e.data)
                                      : Encode(static_cast<std::uint8_t>(method), e.data));
    return enc;
}

std::size_t EncodedSize(int method, CorpusId id) {
    std::size_t n = 0;
    for (const auto& b : Encoded(method, id)) n += b.size();
    return n;
}

struct Codec {
    const char* name;
    int method;  // 0: zlib
};
const Codec kCodecs[] = {
    {"RLE", kf::kMethodRLE}, {"LZH", kf::kMethodLZH}, {"LH5", kf::kMethodLH5}, {"zlib6", 0}};

void SetCounters(benchmark::State& state, int method, CorpusId id) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CorpusSize(id)));
    state.counters["size"] = static_cast<double>(EncodedSize(method, id));
    state.counters["ratio"] = static_cast<double>(EncodedSize(method, id)) / CorpusSize(id);
}

void BM_Encode(benchmark::State& state, int method, CorpusId id) {
    const auto& corpus = Corpus(id);
    for (auto _ : state)
        for (const auto& e : corpus) {
            Bytes out =
                method == 0 ? Deflate(e.data) : Encode(static_cast<std::uint8_t>(method), e.data);
            benchmark::DoNotOptimize(out.data());
        }
    SetCounters(state, method, id);
}

void BM_Decode(benchmark::State& state, int method, CorpusId id) {
    const auto& enc = Encoded(method, id);
    const auto& corpus = Corpus(id);
    SinkStream dest;
    dest.bytes.reserve(CorpusSize(id));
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
    SetCounters(state, method, id);
}

constexpr int kRounds = 3;

// Best processor seconds per operation, codec and corpus ("Encode/LH5/mixed").
std::map<std::string, double> best;

double Speed(const std::string& name, CorpusId id) {
    auto it = best.find(name);
    return it == best.end() ? 0 : CorpusSize(id) / 1e6 / it->second;
}

void PrintSummary(CorpusId id) {
    const std::string corpus = kCorpusNames[id];
    const bool ran = std::any_of(best.begin(), best.end(), [&](const auto& b) {
        return b.first.size() > corpus.size() &&
               b.first.compare(b.first.size() - corpus.size() - 1, std::string::npos,
                               "/" + corpus) == 0;
    });
    if (!ran) return;
    std::printf("\ncorpus %s, %zu bytes, best of %d rounds:\n", corpus.c_str(), CorpusSize(id),
                kRounds);
    std::printf("%-6s %12s %12s %12s %8s\n", "codec", "encode MB/s", "decode MB/s", "size",
                "ratio");
    for (const auto& codec : kCodecs) {
        const std::string tail = std::string(codec.name) + "/" + corpus;
        if (!best.count("Encode/" + tail) && !best.count("Decode/" + tail)) continue;
        const std::size_t size = EncodedSize(codec.method, id);
        std::printf("%-6s %12.1f %12.1f %12zu %8.3f\n", codec.name, Speed("Encode/" + tail, id),
                    Speed("Decode/" + tail, id), size, static_cast<double>(size) / CorpusSize(id));
    }
    // Sizes per entry, of the codecs that ran (RLE hardly shrinks anything).
    std::printf("\n%-16s %12s", "entry", "bytes");
    std::vector<const Codec*> sized;
    for (const auto& codec : kCodecs)
        if (codec.method != kf::kMethodRLE &&
            best.count(std::string("Encode/") + codec.name + "/" + corpus)) {
            sized.push_back(&codec);
            std::printf(" %12s", codec.name);
        }
    std::printf("\n");
    for (std::size_t i = 0; i < Corpus(id).size(); ++i) {
        std::printf("%-16s %12zu", Corpus(id)[i].name.c_str(), Corpus(id)[i].data.size());
        for (const Codec* codec : sized)
            std::printf(" %12zu", Encoded(codec->method, id)[i].size());
        std::printf("\n");
    }
    auto ratio = [&](const char* a, const char* b) {
        const double x = Speed(std::string(a) + "/" + corpus, id);
        const double y = Speed(std::string(b) + "/" + corpus, id);
        return y > 0 ? x / y : 0.0;
    };
    // The size is the format's (an 8 KiB window) and the encoder makes the format's choices, so
    // size and encode speed are figures, not goals.
    if (best.count("Encode/LH5/" + corpus) && best.count("Encode/zlib6/" + corpus))
        std::printf("\nLH5 size / deflate     %.3f\n",
                    static_cast<double>(EncodedSize(kf::kMethodLH5, id)) / EncodedSize(0, id));
    std::printf("LH5 encode / deflate   %.2f\n", ratio("Encode/LH5", "Encode/zlib6"));
    std::printf("LH5 decode / inflate   %.2f (goal >= 1.00)\n",
                ratio("Decode/LH5", "Decode/zlib6"));
    if (best.count("Decode/LZH/" + corpus))
        std::printf("LZH decode / inflate   %.2f (goal >= 0.25)\n",
                    ratio("Decode/LZH", "Decode/zlib6"));
}

void Register(const std::string& name, void (*fn)(benchmark::State&, int, CorpusId), int method,
              CorpusId id) {
    kf::bench::BestOfRounds(benchmark::RegisterBenchmark(name.c_str(), fn, method, id), kRounds)
        ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    for (CorpusId id : {kMixed, kHeadersBinary})
        for (const auto& codec : kCodecs) {
            // The second corpus is there for LH5 beside zlib.
            if (id == kHeadersBinary && codec.method != kf::kMethodLH5 && codec.method != 0)
                continue;
            const std::string tail = std::string(codec.name) + "/" + kCorpusNames[id];
            Register("Encode/" + tail, BM_Encode, codec.method, id);
            Register("Decode/" + tail, BM_Decode, codec.method, id);
        }
    kf::bench::InitializeInterleaved(argc, argv);
    Corpus(kMixed);
    Corpus(kHeadersBinary);
    kf::bench::BestReporter reporter(kf::bench::BestReporter::Time::Processor);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    best = reporter.best;
    PrintSummary(kMixed);
    PrintSummary(kHeadersBinary);
    benchmark::Shutdown();
    return 0;
}
