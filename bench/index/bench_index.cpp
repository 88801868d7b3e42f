// Index figures: building, keeping current and walking an index of the account key.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "kf/ndx_index.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// "service + username" keys: a few dozen services, random user names.
std::string AccountKey(std::mt19937& rng) {
    static const char* services[] = {"github", "gitlab", "mail", "bank", "shop",  "forum",
                                     "news",   "cloud",  "chat", "game", "video", "music"};
    std::string key(60, ' ');
    std::string service = services[rng() % 12] + std::to_string(rng() % 4);
    key.replace(0, service.size(), service);
    for (int i = 0; i < 12; ++i) key[30 + i] = static_cast<char>('a' + rng() % 26);
    return key;
}

const std::uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

void IndexAlone(const std::filesystem::path& dir, std::size_t count) {
    std::mt19937 rng(7);
    kf::NdxEntries entries(60);
    entries.Reserve(count);
    for (std::uint32_t r = 1; r <= count; ++r) entries.Add(Bytes(AccountKey(rng)), r);
    std::string file = (dir / "alone.ndx").string();

    auto start = Clock::now();
    auto index = kf::NdxIndex::Build(file, {"service + username", 'C', 60, false}, entries);
    std::printf("  sort and write %zu keys: %.3f s\n", count, Seconds(start));

    start = Clock::now();
    std::size_t walked = 0;
    for (std::uint32_t r = index->First(); r != 0; r = index->Next()) ++walked;
    std::printf("  walk %zu keys: %.0f keys/s\n", walked, walked / Seconds(start));

    const int inserts = 100000;
    start = Clock::now();
    for (int i = 0; i < inserts; ++i)
        index->Insert(Bytes(AccountKey(rng)), static_cast<std::uint32_t>(count + 1 + i));
    std::printf("  insert %d keys: %.0f keys/s\n", inserts, inserts / Seconds(start));
}

}  // namespace

int main() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "kf_bench_index";
    std::filesystem::create_directories(dir);
    std::printf("Index file alone (no table):\n");
    IndexAlone(dir, 1000000);
    std::filesystem::remove_all(dir);
    return 0;
}
