// Table figures for a 100,000-record table of the program's seven fields, with the record
// scrambler installed as the program installs it: appends, a sequential walk (GoTop, then
// Skip to end of file) and Pack after deleting every second record. Beside each figure, the
// floor: the same bytes written or read with plain write()/read() calls of one record each.
// The same figures without the scrambler hooks, and the scrambler's own cost, show what the
// engine adds and what the scrambler routines add.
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
constexpr int kRounds = 5;  // best of

const std::vector<std::string> kFields = {
    "username, C, 30, 0", "password, C, 20, 0", "service, C, 30, 0", "date, D, 8, 0",
    "pw, C, 20, 0",       "days, C, 3, 0",      "notes, C, 200, 0"};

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

struct Times {
    double append = 1e9, walk = 1e9, pack = 1e9, close = 1e9;  // seconds
};

struct Figures {
    Times table;             // with the record scrambler, as the program runs it
    Times plainTable;        // without scrambler hooks: the engine's own cost
    Times floor;             // plain write()/read() calls of one record each
    double scrambler = 1e9;  // one EncryptProc call per record
};

void OpenTable(kf::TTzDbf& t, const std::string& file, bool scramble) {
    t.SetDbfFields(kFields);
    t.SetExclusive(true);
    t.SetAutoFixRecCount(true);
    t.SetDbfFileName(file);
    t.SetActive(true);
    Check(t.Active(), "open");
    if (scramble) Check(t.SetEncrypt(kf::EncryptProc, kf::DecryptProc), "SetEncrypt");
}

void TableRound(const std::filesystem::path& dir, bool scramble, Times& f) {
    const std::string file = (dir / "data.dbf").string();
    std::filesystem::remove(file);
    kf::TTzDbf t("misdatos");
    OpenTable(t, file, scramble);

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
    f.append = std::min(f.append, Seconds(start));
    start = Clock::now();
    t.SetActive(false);  // the header brought up to date, the file flushed to the disk
    f.close = std::min(f.close, Seconds(start));

    // Sequential reads: GoTop, then Skip until end of file.
    OpenTable(t, file, scramble);
    std::size_t seen = 0;
    start = Clock::now();
    for (t.GoTop(); !t.Eof(); t.Skip()) ++seen;
    f.walk = std::min(f.walk, Seconds(start));
    Check(seen == kRecords, "walk");
    Check(t.GoBottom() && t.GetCField("username").rfind("user099999", 0) == 0, "read back");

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

void ScramblerRound(Figures& f) {
    std::vector<std::uint8_t> record(kRecordLength, ' ');
    auto start = Clock::now();
    for (int i = 0; i < kRecords; ++i) kf::EncryptProc(record.data() + 1, kRecordLength - 1);
    f.scrambler = std::min(f.scrambler, Seconds(start));
}

void FloorRound(const std::filesystem::path& dir, Times& f) {
    const std::string file = (dir / "plain.bin").string();
    std::vector<char> record(kRecordLength, ' ');
    std::vector<char> header(kHeaderLength, 0);

    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    Check(fd >= 0, "floor open");
    Check(::write(fd, header.data(), header.size()) == kHeaderLength, "floor write");
    auto start = Clock::now();
    for (int i = 0; i < kRecords; ++i)
        if (::write(fd, record.data(), kRecordLength) != kRecordLength) Check(false, "floor write");
    f.append = std::min(f.append, Seconds(start));

    ::lseek(fd, kHeaderLength, SEEK_SET);
    start = Clock::now();
    for (int i = 0; i < kRecords; ++i)
        if (::read(fd, record.data(), kRecordLength) != kRecordLength) Check(false, "floor read");
    f.walk = std::min(f.walk, Seconds(start));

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
    f.pack = std::min(f.pack, Seconds(start));
    ::close(fd);
}

void PrintRate(const char* what, double seconds, double floor) {
    std::printf("  %-40s %9.0f rec/s (%6.3f s)   floor %9.0f rec/s (%6.3f s)   %5.2fx\n", what,
                kRecords / seconds, seconds, kRecords / floor, floor, seconds / floor);
}

void PrintTime(const char* what, double seconds, double floor) {
    std::printf("  %-40s %23.3f s   floor %23.3f s   %5.2fx\n", what, seconds, floor,
                seconds / floor);
}

}  // namespace

int main() {
    kf::DateLib::SetCentury(true);
    std::string pattern = (std::filesystem::temp_directory_path() / "kfbench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    std::filesystem::path dir = pattern;

    Figures f;
    for (int round = 0; round < kRounds; ++round) {
        TableRound(dir, true, f.table);
        FloorRound(dir, f.floor);
        TableRound(dir, false, f.plainTable);
        ScramblerRound(f);
    }
    std::printf("table of %d records of %d bytes (seven fields), best of %d rounds:\n", kRecords,
                kRecordLength, kRounds);
    PrintRate("appends", f.table.append, f.floor.append);
    PrintRate("sequential reads (GoTop, Skip to EOF)", f.table.walk, f.floor.walk);
    PrintTime("pack after deleting every second record", f.table.pack, f.floor.pack);
    std::printf("  %-40s %23.3f s   (header, then the file flushed to the disk)\n",
                "close after the appends", f.table.close);
    std::printf("the same without the scrambler hooks (the engine's own cost):\n");
    PrintRate("appends", f.plainTable.append, f.floor.append);
    PrintRate("sequential reads (GoTop, Skip to EOF)", f.plainTable.walk, f.floor.walk);
    PrintTime("pack after deleting every second record", f.plainTable.pack, f.floor.pack);
    std::printf(
        "the record scrambler alone: %.2f us per record and call (an append scrambles\n"
        "once, a read unscrambles once)\n",
        f.scrambler / kRecords * 1e6);
    std::filesystem::remove_all(dir);
    return 0;
}
