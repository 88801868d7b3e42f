// Index figures on the program's table: IndexOn, appends with the index kept current and
// walks in index order, each beside its figure without the index.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kf/dbf.h"
#include "kf/ndx_index.h"
#include "kf/record_scrambler.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> kFields = {
    "username, C, 30, 0", "password, C, 20, 0", "service, C, 30, 0", "date, D, 8, 0",
    "pw, C, 20, 0",       "days, C, 3, 0",      "notes, C, 200, 0"};
constexpr std::size_t kRecordLength = 312;

// Wall time and the process's own processor time, which a busy machine does not inflate.
class Timer {
  public:
    Timer() : wall_(Clock::now()), cpu_(Cpu()) {}
    double Wall() const { return std::chrono::duration<double>(Clock::now() - wall_).count(); }
    double Processor() const { return Cpu() - cpu_; }

  private:
    static double Cpu() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    Clock::time_point wall_;
    double cpu_;
};

std::string Service(std::mt19937& rng) {
    static const char* names[] = {"github", "gitlab", "mail", "bank", "shop",  "forum",
                                  "news",   "cloud",  "chat", "game", "video", "music"};
    return names[rng() % 12] + std::to_string(rng() % 4);
}

std::string User(std::mt19937& rng) {
    std::string user;
    for (int i = 0; i < 10; ++i) user += static_cast<char>('a' + rng() % 26);
    return user;
}

// A table of count random accounts, written record by record as the engine stores them.
void MakeTable(const std::string& file, std::size_t count) {
    fs::remove(file);  // the engine opens a table that is already there
    {
        kf::TTzDbf t("bench");
        t.SetDbfFields(kFields);
        t.SetDbfFileName(file);
        t.SetActive(true);
        t.SetActive(false);
    }
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    std::fseek(f, -1, SEEK_END);
    std::mt19937 rng(11);
    std::string record;
    for (std::size_t i = 0; i < count; ++i) {
        record.assign(kRecordLength, ' ');
        std::string user = User(rng), service = Service(rng);
        record.replace(1, user.size(), user);
        record.replace(51, service.size(), service);
        kf::EncryptProc(reinterpret_cast<std::uint8_t*>(record.data()) + 1, kRecordLength - 1);
        std::fwrite(record.data(), 1, record.size(), f);
    }
    std::fputc(0x1A, f);
    std::fclose(f);
}

void Open(kf::TTzDbf& t, const std::string& file) {
    t.SetDbfFields(kFields);
    t.SetExclusive(true);
    t.SetAutoFixRecCount(true);
    t.SetDbfFileName(file);
    t.SetActive(true);
    t.SetEncrypt(kf::EncryptProc, kf::DecryptProc);
}

void IndexOnFigure(const fs::path& dir, std::size_t count) {
    std::string file = (dir / "build.dbf").string();
    MakeTable(file, count);
    kf::TTzDbf t("build");
    Open(t, file);
    Timer timer;
    t.IndexOn("service + username", (dir / "build.ndx").string());
    std::printf("IndexOn over %zu records: %.2f s (processor time %.2f s)\n", count, timer.Wall(),
                timer.Processor());
}

struct Rate {
    double wall, processor;  // per second
};

Rate RateOf(std::size_t count, const Timer& timer) {
    return {count / timer.Wall(), count / timer.Processor()};
}

Rate Best(Rate a, Rate b) {
    return {std::max(a.wall, b.wall), std::max(a.processor, b.processor)};
}

// Figures on a shared machine wander; each is the best of a few rounds, taken in turn with
// the figure it is compared with.
constexpr int kRounds = 5;

// Two batches of appends: the first right after the build, where every leaf is full and
// most inserts split one, the second into the half-full leaves the first one left.
std::pair<Rate, Rate> AppendRates(const std::string& file, const std::string& index, int appends) {
    kf::TTzDbf t("append");
    Open(t, file);
    if (!index.empty()) t.IndexOn("service + username", index);
    std::mt19937 rng(5);
    auto batch = [&] {
        Timer timer;
        for (int i = 0; i < appends; ++i) {
            t.ClearRecord();
            t.SetCField("service", Service(rng));
            t.SetCField("username", User(rng));
            t.Append();
        }
        return RateOf(static_cast<std::size_t>(appends), timer);
    };
    Rate first = batch();
    return {first, batch()};
}

Rate WalkRate(const std::string& file, const std::string& index) {
    kf::TTzDbf t("walk");
    Open(t, file);
    if (!index.empty()) t.IndexOn("service + username", index);
    Timer timer;
    std::size_t n = 0;
    for (t.GoTop(); !t.Eof(); t.Skip()) ++n;
    return RateOf(n, timer);
}

void PrintPair(const char* what, const char* withIndex, Rate a, const char* without, Rate b) {
    std::printf("%s: %.0f/s %s, %.0f/s %s: %.2f of it (processor time: %.0f/s, %.0f/s, %.2f)\n",
                what, a.wall, withIndex, b.wall, without, a.wall / b.wall, a.processor, b.processor,
                a.processor / b.processor);
}

// Stepping through the index file alone, without reading any record.
Rate KeyWalkRate(const std::string& index) {
    auto ndx = kf::NdxIndex::Open(index);
    Timer timer;
    std::size_t n = 0;
    for (std::uint32_t r = ndx->First(); r != 0; r = ndx->Next()) ++n;
    return RateOf(n, timer);
}

void TableFigures(const fs::path& dir, std::size_t count) {
    std::string file = (dir / "table.dbf").string(), index = (dir / "table.ndx").string();
    const int appends = 20000;
    Rate plain{}, plainLater{}, indexed{}, indexedLater{};
    for (int round = 0; round < kRounds; ++round) {
        MakeTable(file, count);
        auto [first, later] = AppendRates(file, "", appends);
        plain = Best(plain, first);
        plainLater = Best(plainLater, later);
        MakeTable(file, count);
        std::tie(first, later) = AppendRates(file, index, appends);
        indexed = Best(indexed, first);
        indexedLater = Best(indexedLater, later);
    }
    std::printf("Appends to %zu records, %d right after IndexOn, then %d more (best of %d):\n",
                count, appends, appends, kRounds);
    PrintPair("  first appends", "with the index kept current", indexed, "without", plain);
    PrintPair("  later appends", "with the index kept current", indexedLater, "without",
              plainLater);
    Rate inOrder{}, physical{};
    for (int round = 0; round < kRounds; ++round) {
        inOrder = Best(inOrder, WalkRate(file, index));
        physical = Best(physical, WalkRate(file, ""));
    }
    std::size_t total = count + 2 * appends;
    std::printf("GoTop and Skip to the end over %zu records (best of %d):\n", total, kRounds);
    PrintPair("  traversal", "in index order", inOrder, "in physical order", physical);
    Rate keys = KeyWalkRate(index);
    std::printf("  the index alone, First and Next: %.0f keys/s (processor time %.0f/s)\n",
                keys.wall, keys.processor);
}

}  // namespace

int main() {
    fs::path dir = fs::temp_directory_path() / "kf_bench_index";
    fs::remove_all(dir);
    fs::create_directories(dir);
    IndexOnFigure(dir, 100000);
    IndexOnFigure(dir, 1000000);
    TableFigures(dir, 100000);
    fs::remove_all(dir);
    return 0;
}
