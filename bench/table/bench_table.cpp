// Table figures for a 100,000-record table of the program's seven fields, with the record
// scrambler installed as the program installs it: appends, a sequential walk (GoTop, then
// Skip to end of file) and Pack after deleting every second record. Beside each figure, the
// floor: the same bytes written or read with plain write()/read() calls of one record each.
// The same figures without the scrambler hooks, and the scrambler's own cost, show what the
// engine adds and what the scrambler routines add. The rounds of all of them alternate in
// random order and the best round of each makes the closing comparison.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "best_of_rounds.h"
#include "kf/dates.h"
#include "kf/dbf.h"
#include "kf/record_scrambler.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 100000;
constexpr int kRecordLength = 312;
constexpr int kHeaderLength = 257;
constexpr int kRounds = 5;

const std::vector<std::string> kFields = {
    "username, C, 30, 0", "password, C, 20, 0", "service, C, 30, 0", "date, D, 8, 0",
    "pw, C, 20, 0",       "days, C, 3, 0",      "notes, C, 200, 0"};

enum Kind { kScrambled, kPlain, kFloor };
const char* const kKindNames[] = {"scrambled", "plain", "floor"};

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_table: %s failed: %s\n", what,
                     kf::dbf::LastErrorText().c_str());
        std::exit(1);
    }
}

const fs::path& Dir() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "kfbench-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        return fs::path(pattern);
    }();
    return dir;
}

void OpenTable(kf::TTzDbf& t, const fs::path& file, bool scramble) {
    t.SetDbfFields(kFields);
    t.SetExclusive(true);
    t.SetAutoFixRecCount(true);
    t.SetDbfFileName(file.string());
    t.SetActive(true);
    Check(t.Active(), "open");
    if (scramble) Check(t.SetEncrypt(kf::EncryptProc, kf::DecryptProc), "SetEncrypt");
}

// The program's way: a filled record image appended, record after record. Returns the time.
double AppendRecords(kf::TTzDbf& t) {
    Check(t.ClearRecord(), "ClearRecord");
    Check(t.SetCField("service", "hotmail"), "SetCField");
    Check(t.SetCField("password", "secret"), "SetCField");
    Check(t.SetDField("date", "12/31/2001"), "SetDField");
    Check(t.SetCField("notes", "a note of some length about this account"), "SetCField");
    char user[32];
    auto start = Clock::now();
    for (int i = 0; i < kRecords; ++i) {
        std::snprintf(user, sizeof user, "user%06d", i);
        t.SetCField("username", user);
        if (!t.Append()) Check(false, "Append");
    }
    return Seconds(start);
}

// A full table of each kind, made once, for the walks and packs to start from.
const fs::path& FullTable(Kind kind) {
    static std::map<Kind, fs::path> made;
    auto& file = made[kind];
    if (file.empty()) {
        file = Dir() / (std::string("full-") + kKindNames[kind] + ".dbf");
        kf::TTzDbf t("misdatos");
        OpenTable(t, file, kind == kScrambled);
        AppendRecords(t);
        t.SetActive(false);
    }
    return file;
}

void BM_Append(benchmark::State& state, Kind kind) {
    const fs::path file = Dir() / "append.dbf";
    for (auto _ : state) {
        fs::remove(file);
        kf::TTzDbf t("misdatos");
        OpenTable(t, file, kind == kScrambled);
        state.SetIterationTime(AppendRecords(t));
        t.SetActive(false);
    }
}

// The header brought up to date and the file flushed to the disk after the appends.
void BM_Close(benchmark::State& state) {
    const fs::path file = Dir() / "close.dbf";
    for (auto _ : state) {
        fs::remove(file);
        kf::TTzDbf t("misdatos");
        OpenTable(t, file, true);
        AppendRecords(t);
        auto start = Clock::now();
        t.SetActive(false);
        state.SetIterationTime(Seconds(start));
    }
}

void BM_Walk(benchmark::State& state, Kind kind) {
    for (auto _ : state) {
        kf::TTzDbf t("misdatos");
        OpenTable(t, FullTable(kind), kind == kScrambled);
        std::size_t seen = 0;
        auto start = Clock::now();
        for (t.GoTop(); !t.Eof(); t.Skip()) ++seen;
        state.SetIterationTime(Seconds(start));
        Check(seen == kRecords, "walk");
        Check(t.GoBottom() && t.GetCField("username").rfind("user099999", 0) == 0, "read back");
        t.SetActive(false);
    }
}

void BM_Pack(benchmark::State& state, Kind kind) {
    const fs::path file = Dir() / "pack.dbf";
    for (auto _ : state) {
        fs::copy_file(FullTable(kind), file, fs::copy_options::overwrite_existing);
        kf::TTzDbf t("misdatos");
        OpenTable(t, file, kind == kScrambled);
        for (int n = 2; n <= kRecords; n += 2) {
            t.Go(n);
            t.DeleteRec();
        }
        auto start = Clock::now();
        Check(t.Pack(), "Pack");
        state.SetIterationTime(Seconds(start));
        Check(t.RecCount() == kRecords / 2, "Pack count");
        t.SetActive(false);
    }
}

// The floor: one write() or read() call per record.
int FloorFile(bool fill) {
    const std::string file = (Dir() / "plain.bin").string();
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | (fill ? 0 : O_TRUNC), 0644);
    Check(fd >= 0, "floor open");
    std::vector<char> bytes(kHeaderLength + (fill ? std::size_t{kRecords} * kRecordLength : 0),
                            ' ');
    Check(::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()),
          "floor write");
    ::lseek(fd, kHeaderLength, SEEK_SET);
    return fd;
}

void BM_AppendFloor(benchmark::State& state) {
    std::vector<char> record(kRecordLength, ' ');
    for (auto _ : state) {
        int fd = FloorFile(false);
        auto start = Clock::now();
        for (int i = 0; i < kRecords; ++i)
            if (::write(fd, record.data(), kRecordLength) != kRecordLength)
                Check(false, "floor write");
        state.SetIterationTime(Seconds(start));
        ::close(fd);
    }
}

void BM_WalkFloor(benchmark::State& state) {
    std::vector<char> record(kRecordLength);
    int fd = FloorFile(true);
    for (auto _ : state) {
        ::lseek(fd, kHeaderLength, SEEK_SET);
        auto start = Clock::now();
        for (int i = 0; i < kRecords; ++i)
            if (::read(fd, record.data(), kRecordLength) != kRecordLength)
                Check(false, "floor read");
        state.SetIterationTime(Seconds(start));
    }
    ::close(fd);
}

// Pack's bytes: every record read, every second one written.
void BM_PackFloor(benchmark::State& state) {
    std::vector<char> record(kRecordLength);
    for (auto _ : state) {
        int fd = FloorFile(true);
        auto start = Clock::now();
        for (int i = 0; i < kRecords; ++i)
            if (::read(fd, record.data(), kRecordLength) != kRecordLength)
                Check(false, "floor read");
        ::lseek(fd, kHeaderLength, SEEK_SET);
        for (int i = 0; i < kRecords / 2; ++i)
            if (::write(fd, record.data(), kRecordLength) != kRecordLength)
                Check(false, "floor write");
        Check(::ftruncate(fd, kHeaderLength + off_t{kRecords / 2} * kRecordLength) == 0,
              "floor truncate");
        state.SetIterationTime(Seconds(start));
        ::close(fd);
    }
}

// One EncryptProc call per record.
void BM_Scrambler(benchmark::State& state) {
    std::vector<std::uint8_t> record(kRecordLength, ' ');
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < kRecords; ++i) kf::EncryptProc(record.data() + 1, kRecordLength - 1);
        benchmark::DoNotOptimize(record.data());
        state.SetIterationTime(Seconds(start));
    }
}

// Rounds of manually timed work, best of kRounds.
void Rounds(benchmark::internal::Benchmark* benchmark) {
    kf::bench::BestOfRounds(benchmark, kRounds)
        ->UseManualTime()
        ->MinTime(0.2)
        ->ReportAggregatesOnly(true);
}

void Register(const std::string& name, void (*fn)(benchmark::State&)) {
    Rounds(benchmark::RegisterBenchmark(name.c_str(), fn));
}

void Register(const std::string& name, void (*fn)(benchmark::State&, Kind), Kind kind) {
    Rounds(benchmark::RegisterBenchmark((name + "/" + kKindNames[kind]).c_str(), fn, kind));
}

void PrintRatio(const std::map<std::string, double>& best, const char* what,
                const std::string& figure, const std::string& floor, const char* goal) {
    auto f = best.find(figure), r = best.find(floor);
    if (f == best.end() || r == best.end()) return;
    std::printf("  %-40s %8.3f s   floor %8.3f s   %5.2fx%s\n", what, f->second, r->second,
                f->second / r->second, goal);
}

}  // namespace

int main(int argc, char** argv) {
    kf::DateLib::SetCentury(true);
    for (Kind kind : {kScrambled, kPlain}) {
        Register("Append", BM_Append, kind);
        Register("Walk", BM_Walk, kind);
        Register("Pack", BM_Pack, kind);
    }
    Register("Append/floor", BM_AppendFloor);
    Register("Walk/floor", BM_WalkFloor);
    Register("Pack/floor", BM_PackFloor);
    Register("Close/scrambled", BM_Close);
    Register("Scrambler", BM_Scrambler);

    kf::bench::InitializeInterleaved(argc, argv);
    kf::bench::BestReporter reporter(kf::bench::BestReporter::Time::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto& best = reporter.best;
    std::printf("\ntable of %d records of %d bytes (seven fields), best of %d rounds:\n", kRecords,
                kRecordLength, kRounds);
    PrintRatio(best, "appends", "Append/scrambled", "Append/floor", "   (goal <= 2.00)");
    PrintRatio(best, "sequential reads (GoTop, Skip to EOF)", "Walk/scrambled", "Walk/floor",
               "   (goal <= 1.50)");
    PrintRatio(best, "pack after deleting every second record", "Pack/scrambled", "Pack/floor", "");
    std::printf("the same without the scrambler hooks (the engine's own cost):\n");
    PrintRatio(best, "appends", "Append/plain", "Append/floor", "");
    PrintRatio(best, "sequential reads (GoTop, Skip to EOF)", "Walk/plain", "Walk/floor", "");
    PrintRatio(best, "pack after deleting every second record", "Pack/plain", "Pack/floor", "");
    if (best.count("Close/scrambled"))
        std::printf("close after the appends: %.3f s (header, then the file flushed to the disk)\n",
                    best.at("Close/scrambled"));
    if (best.count("Scrambler"))
        std::printf("the record scrambler alone: %.3f us per record and call\n",
                    best.at("Scrambler") / kRecords * 1e6);
    benchmark::Shutdown();
    fs::remove_all(Dir());
    return 0;
}
