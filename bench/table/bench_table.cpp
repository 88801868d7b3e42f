// Table figures for a 100,000-record table of the program's seven fields, with the record
// scrambler installed as the program installs it: appends, a sequential walk (GoTop, then
// Skip to end of file) and Pack after deleting every second record. Beside each figure, the
// floor: the same bytes written or read with plain write()/read() calls of one record each.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kf/dates.h"
#include "kf/dbf.h"
#include "record_scrambler.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecords = 100000;
constexpr int kRecordLength = 312;
constexpr int kHeaderLength = 257;
constexpr int kRounds = 3;  // best of

const std::vector<std::string> kFields = {
    "username, C, 30, 0", "password, C, 20, 0", "service, C, 30, 0", "date, D, 8, 0",
    "pw, C, 20, 0",       "days, C, 3, 0",      "notes, C, 200, 0"};

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_table: %s failed: %s\n", what, kf::dbf::LastErrorText().c_str());
        std::exit(1);
    }
}

struct Figures {
    double append = 1e9, walk = 1e9, pack = 1e9;               // seconds, the table
    double appendFloor = 1e9, walkFloor = 1e9, packFloor = 1e9;  // seconds, plain calls
};

void OpenTable(kf::TTzDbf& t, const std::string& file) {
    t.SetDbfFields(kFields);
    t.SetExclusive(true);
    t.SetAutoFixRecCount(true);
    t.SetDbfFileName(file);
    t.SetActive(true);
    Check(t.Active(), "open");
    Check(t.SetEncrypt(kf::EncryptProc, kf::DecryptProc), "SetEncrypt");
}

void TableRound(const std::filesystem::path& dir, Figures& f) {
    const std::string file = (dir / "data.dbf").string();
    std::filesystem::remove(file);
    kf::TTzDbf t("misdatos");
    OpenTable(t, file);

    // Appends: the program's way, a filled record image appended.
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
    t.SetActive(false);  // the header brought up to date
    f.append = std::min(f.append, Seconds(start));

    // Sequential reads: GoTop, then Skip until end of file.
    OpenTable(t, file);
    std::size_t seen = 0;
    start = Clock::now();
    for (t.GoTop(); !t.Eof(); t.Skip()) ++seen;
    f.walk = std::min(f.walk, Seconds(start));
    Check(seen == kRecords, "walk");

    // Pack after deleting every second record.
    for (int n = 2; n <= kRecords; n += 2) {
        t.Go(n);
        t.DeleteRec();
    }
    start = Clock::now();
    Check(t.Pack(), "Pack");
    f.pack = std::min(f.pack, Seconds(start));
    Check(t.RecCount() == kRecords / 2, "Pack count");
    t.SetActive(false);
}

void FloorRound(const std::filesystem::path& dir, Figures& f) {
    const std::string file = (dir / "plain.bin").string();
    std::vector<char> record(kRecordLength, ' ');
    std::vector<char> header(kHeaderLength, 0);

    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    Check(fd >= 0, "floor open");
    Check(::write(fd, header.data(), header.size()) == kHeaderLength, "floor write");
    auto start = Clock::now();
    for (int i = 0; i < kRecords; ++i)
        if (::write(fd, record.data(), kRecordLength) != kRecordLength) Check(false, "floor write");
    f.appendFloor = std::min(f.appendFloor, Seconds(start));

    ::lseek(fd, kHeaderLength, SEEK_SET);
    start = Clock::now();
    for (int i = 0; i < kRecords; ++i)
        if (::read(fd, record.data(), kRecordLength) != kRecordLength) Check(false, "floor read");
    f.walkFloor = std::min(f.walkFloor, Seconds(start));

    // Pack's bytes: every record read, every second one written.
    start = Clock::now();
    ::lseek(fd, kHeaderLength, SEEK_SET);
    for (int i = 0; i < kRecords; ++i)
        if (::read(fd, record.data(), kRecordLength) != kRecordLength) Check(false, "floor read");
    ::lseek(fd, kHeaderLength, SEEK_SET);
    for (int i = 0; i < kRecords / 2; ++i)
        if (::write(fd, record.data(), kRecordLength) != kRecordLength) Check(false, "floor write");
    Check(::ftruncate(fd, kHeaderLength + static_cast<off_t>(kRecords / 2) * kRecordLength) == 0,
          "floor truncate");
    f.packFloor = std::min(f.packFloor, Seconds(start));
    ::close(fd);
}

void Print(const char* what, double seconds, double floor, int count, const char* unit) {
    std::printf("  %-34s %10.0f %s (%7.3f s)   floor %10.0f %s (%7.3f s)   %.2fx\n", what,
                count / seconds, unit, seconds, count / floor, unit, floor, seconds / floor);
}

}  // namespace

int main() {
    kf::DateLib::SetCentury(true);
    std::string pattern = (std::filesystem::temp_directory_path() / "kfbench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    std::filesystem::path dir = pattern;

    Figures f;
    for (int round = 0; round < kRounds; ++round) {
        TableRound(dir, f);
        FloorRound(dir, f);
    }
    std::printf("table of %d records of %d bytes (seven fields, scrambled), best of %d:\n",
                kRecords, kRecordLength, kRounds);
    Print("appends", f.append, f.appendFloor, kRecords, "rec/s");
    Print("sequential reads (GoTop, Skip)", f.walk, f.walkFloor, kRecords, "rec/s");
    std::printf("  %-34s %10.3f s                      floor %10.3f s                      %.2fx\n",
                "pack (every second deleted)", f.pack, f.packFloor, f.pack / f.packFloor);
    std::filesystem::remove_all(dir);
    return 0;
}
