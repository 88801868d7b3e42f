// The program with 10,000 accounts on Qt's offscreen platform: start-up (data module, main
// window, FormCreate, first paint of the whole window) and connect (to "signup.html"
// written, no browser). Best and median of several rounds, in milliseconds.

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kf/application_title.h"
#include "kf/dates.h"
#include "kf/message_box.h"
#include "kf/program_dir.h"
#include "kf/record_scrambler.h"
#include "kf/script_set_names.h"
#include "kf/shell.h"
#include "kf/tz_grid.h"
#include "kf/unit1.h"
#include "kf/unit2.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kAccounts = 10000;
constexpr int kRounds = 7;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

void Fail(const char* what) {
    std::fprintf(stderr, "bench_app: %s\n", what);
    std::exit(1);
}

void LayProgramFolder(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(KF_PROGRAM_DIR)) {
        const auto name = entry.path().filename();
        if (name == "data.idx" || entry.path().extension() == ".sub")
            fs::copy_file(entry.path(), dir / name, fs::copy_options::overwrite_existing);
    }
}

void MakeAccounts(const fs::path& dir) {
    kf::Tdmod maker;
    maker.misdatos.SetDbfFileName((dir / "data.dbf").string());
    maker.misdatos.SetActive(true);
    maker.misdatos.SetEncrypt(kf::EncryptProc, kf::DecryptProc);
    const char* services[] = {"demo", "hotmail", "yahoo", "github"};
    for (int i = 0; i < kAccounts; ++i) {
        kf::TTzDbf& t = maker.misdatos;
        t.ClearRecord();
        t.SetCField("username", "user" + std::to_string((i * 7919) % kAccounts));
        t.SetCField("password", "pw" + std::to_string(i));
        t.SetCField("service", services[i % 4]);
        t.SetDField("date", "01/15/2024");
        t.SetCField("days", i % 4 == 1 ? "60" : "");
        t.SetCField("notes", "account number " + std::to_string(i));
        t.Append();
    }
    maker.misdatos.SetActive(false);
}

struct Figures {
    std::vector<double> startup, connect;
};

void Round(Figures& figures) {
    auto t0 = Clock::now();
    kf::Tdmod dmod;
    kf::TForm1 form(dmod);
    if (!form.FormCreate()) Fail("start-up ended the program");
    form.show();
    const QImage shot = form.grab().toImage();  // every control painted, the grid's rows too
    figures.startup.push_back(Ms(t0));
    auto* grid = form.findChild<kf::TTzGrid*>("TzGrid1");
    if (grid->RowCount() != kAccounts || shot.isNull()) Fail("accounts not shown");

    dmod.misdatos.Go(kAccounts / 2);
    // The page the connection writes, in the run's own folder.
    const fs::path page = form.GetTempDir() + std::string(kf::kPageFileName);
    fs::remove(page);
    t0 = Clock::now();
    form.connect();
    figures.connect.push_back(Ms(t0));
    if (!fs::exists(page)) Fail("connect wrote no page");
    form.close();
}

void Report(const char* name, std::vector<double> ms, double goal) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s best %8.2f ms   median %8.2f ms   goal %6.1f ms\n", name, ms.front(),
                ms[ms.size() / 2], goal);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char pattern[] = "/tmp/kfbench-XXXXXX";
    if (!mkdtemp(pattern)) Fail("no temporary folder");
    const fs::path dir = pattern;
    fs::create_directories(dir / "program");
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    QApplication app(argc, argv);

    LayProgramFolder(dir / "program");
    kf::SetProgramDirForTesting((dir / "program").string());
    kf::SetApplicationTitle("Morvale Keyfarer 1.0");
    kf::SetMessageBoxHandler([](const kf::MessageBoxRequest& r) {
        std::fprintf(stderr, "bench_app: message box: %s\n", r.text.c_str());
        return kf::MsgResult::Ok;
    });
    kf::SetShellOpenHandler([](const std::string&) {});
    kf::DateLib::SetCentury(true);
    MakeAccounts(dir / "program");

    Figures figures;
    for (int i = 0; i < kRounds; ++i) Round(figures);
    std::printf("%d accounts, %d rounds\n", kAccounts, kRounds);
    Report("start-up to first paint", figures.startup, 150);
    Report("connect to page written", figures.connect, 20);
    fs::remove_all(dir);
    return 0;
}
