// Sealed-list figures, on files in a temporary folder of the system's disk:
//  - opening a sealed list of 10,000 accounts (check, key derivation, decryption, the table in
//    memory and its index), beside the key derivation alone;
//  - one sealed change (a rewritten account, the header brought up to date, the list sealed
//    and put in place through the replace helper with its flushes) at 1,000, 10,000 and
//    100,000 accounts, beside its floor: the same number of bytes put in place the same way,
//    neither sealed nor made;
//  - an import of 10,000 rows from a browser's list, sealed once;
//  - memory: the in-memory table and index, and the process's resident size, at 10,000 and
//    100,000 accounts.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "best_of_rounds.h"
#include "kf/dates.h"
#include "kf/dbf.h"
#include "kf/file_replacement.h"
#include "kf/list_store.h"
#include "kf/password_list.h"
#include "kf/record_scrambler.h"
#include "kf/seal_key.h"
#include "kf/write_all.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 5;
const char* const kPassword = "correct horse";
const std::vector<std::string> kFields = {
    "username, C, 30, 0", "password, C, 20, 0", "service, C, 30, 0", "date, D, 8, 0",
    "pw, C, 20, 0",       "days, C, 3, 0",      "notes, C, 200, 0"};

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_seal: %s failed: %s\n", what, kf::dbf::LastErrorText().c_str());
        std::exit(1);
    }
}

fs::path NewFolder() {
    std::string pattern = (fs::temp_directory_path() / "kfbench-XXXXXX").string();
    Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    return pattern;
}

// The account table of a store, opened as the program opens it.
struct OpenTable {
    explicit OpenTable(kf::TListStore& store) : table("misdatos") {
        table.SetDbfFields(kFields);
        table.SetExclusive(true);
        table.SetAutoFixRecCount(true);
        table.SetDbfFileName("data.dbf");
        table.SetDbfDescriptor(store.Descriptor());
        table.SetActive(true);
        table.SetEncrypt(kf::EncryptProc, kf::DecryptProc);
    }
    void Index() { Check(table.IndexOn("service + username", "index.ndx"), "IndexOn"); }
    kf::TTzDbf table;
};

void AddAccount(kf::TTzDbf& t, int n) {
    const std::string id = std::to_string(n);
    t.ClearRecord();
    t.SetCField("username", "user" + id + "@example.com");
    t.SetCField("password", "pw-" + id + "-Xy!");
    t.SetCField("service", "site" + std::to_string(n % 97));
    t.SetCField("notes", "note of account " + id);
    Check(t.Append(), "Append");
}

// A folder holding a sealed list of that many accounts, made once per size.
const fs::path& SealedList(int accounts) {
    static std::map<int, fs::path> made;
    auto found = made.find(accounts);
    if (found != made.end()) return found->second;
    const fs::path folder = NewFolder();
    kf::TListStore store(folder.string());
    {
        OpenTable open(store);
        for (int n = 0; n < accounts; ++n) AddAccount(open.table, n);
        open.table.FlushHeader();
    }
    store.SealWith(kPassword);
    return made[accounts] = folder;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void BM_KeyDerivation(benchmark::State& state) {
    const kf::TSalt salt{1, 2, 3};
    for (auto _ : state) kf::TSealKey key(kPassword, salt, kf::kSealKdf);
}

void BM_OpenSealedList(benchmark::State& state) {
    const fs::path& folder = SealedList(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kf::TListStore store(folder.string());
        store.Unlock(kPassword);
        OpenTable open(store);
        open.Index();
        benchmark::DoNotOptimize(open.table.RecCount());
    }
}

void BM_SealedChange(benchmark::State& state) {
    const fs::path& folder = SealedList(static_cast<int>(state.range(0)));
    kf::TListStore store(folder.string());
    store.Unlock(kPassword);
    OpenTable open(store);
    open.Index();
    int n = 0;
    for (auto _ : state) {
        open.table.Go(1 + (n++ % open.table.RecCount()));
        open.table.SetCField("notes", "changed " + std::to_string(n));
        Check(open.table.Replace(), "Replace");
        open.table.FlushHeader();
        store.Commit();
    }
}

// The floor of a change: as many bytes as the sealed list, put in place the same way.
void BM_ReplaceFloor(benchmark::State& state) {
    const fs::path& folder = SealedList(static_cast<int>(state.range(0)));
    const std::string target = (folder / "floor.bin").string();
    const std::string bytes(static_cast<std::size_t>(fs::file_size(folder / "data.seal")), 'x');
    for (auto _ : state) {
        kf::FileReplacement file = kf::FileReplacement::WithMode(target, 0600);
        Check(kf::WriteAll(file.Fd(), bytes.data(), bytes.size()) && file.Commit() == 0, "replace");
    }
}

void BM_ImportSealedOnce(benchmark::State& state) {
    std::string csv = "name,url,username,password,note\n";
    for (int n = 0; n < 10000; ++n) {
        const std::string id = std::to_string(n);
        csv += "s" + id + ",https://www.site" + id + ".example/login,user" + id + ",pw" + id +
               ",imported\n";
    }
    const fs::path folder = NewFolder();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(folder / "data.seal");
        kf::TListStore store(folder.string());
        OpenTable open(store);
        open.Index();
        store.SealWith(kPassword);
        state.ResumeTiming();
        const kf::TImportResult result = kf::ReadPasswordList(csv, {}, {});
        for (const kf::TListedAccount& a : result.accounts) {
            open.table.ClearRecord();
            open.table.SetCField("username", a.username);
            open.table.SetCField("password", a.password);
            open.table.SetCField("service", a.service);
            open.table.SetCField("notes", a.notes);
            Check(open.table.Append(), "Append");
        }
        open.table.FlushHeader();
        store.Commit();
    }
}

void BM_Memory(benchmark::State& state) {
    const fs::path& folder = SealedList(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const long before = ResidentKiB();
        kf::TListStore store(folder.string());
        store.Unlock(kPassword);
        OpenTable open(store);
        open.Index();
        struct stat st {};
        ::fstat(store.Descriptor(), &st);
        state.counters["table_MiB"] = static_cast<double>(st.st_size) / (1 << 20);
        state.counters["resident_added_MiB"] = static_cast<double>(ResidentKiB() - before) / 1024;
    }
}

}  // namespace

BENCHMARK(BM_KeyDerivation)->Apply([](auto* b) { kf::bench::BestOfRounds(b, kRounds); });
BENCHMARK(BM_OpenSealedList)->Arg(10000)->Apply([](auto* b) {
    kf::bench::BestOfRounds(b, kRounds);
});
BENCHMARK(BM_SealedChange)->Arg(1000)->Arg(10000)->Arg(100000)->Apply([](auto* b) {
    kf::bench::BestOfRounds(b, kRounds);
});
BENCHMARK(BM_ReplaceFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Apply([](auto* b) {
    kf::bench::BestOfRounds(b, kRounds);
});
BENCHMARK(BM_ImportSealedOnce)->Apply([](auto* b) { kf::bench::BestOfRounds(b, 3); });
BENCHMARK(BM_Memory)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    kf::DateLib::SetCentury(true);
    kf::bench::InitializeInterleaved(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
