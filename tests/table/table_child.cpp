// A second process on a table file, for the tests of exclusive use and of packing:
//   table_child open <file>          tries an exclusive open; exits with the engine's error
//                                    code (its low 8 bits), 0 when the table opened
//   table_child open-shared <file>   the same, opening shared
//   table_child hold <file>          opens it exclusively, writes "ready" to standard output
//   table_child hold-shared <file>   (shared) and waits to be killed; exits with 100 when it
//                                    cannot open it
//   table_child append-shared <file> opens it shared and appends a blank record as the data set
//                                    does (locked for appending)
//   table_child pack <file> [written|replaced]
//                                    opens it exclusively and packs it, killing itself with
//                                    SIGKILL at that step of the pack when one is named
//   table_child pack-limited <file> <bytes>
//                                    packs with no file allowed to grow beyond that many bytes
//                                    (SIGXFSZ ignored), as on a full disk, under the program's
//                                    error trapping: a failure shows "Program halted." on
//                                    standard error and ends the process with the code
// Every other command but hold writes "<code> <text>" of the engine's last error to standard
// output and exits with the code's low 8 bits.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "file_size_cap.h"
#include "kf/dates.h"
#include "kf/dbf.h"
#include "table_peer.h"

namespace {

using kf::dbf::PackStep;

// Stops the process at that step of every pack, as a crash or a power cut would.
void KillAt(const std::string& step) {
    if (step.empty()) return;
    const PackStep at = step == "written" ? PackStep::Written : PackStep::Replaced;
    kf::dbf::SetPackStepHook([at](PackStep reached) {
        if (reached == at) ::raise(SIGKILL);
    });
}

[[noreturn]] void Hold(const kf::TTzDbf& table) {
    if (!table.Active()) std::exit(100);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return 99;
    const std::string command = argv[1];
    const std::string arg = argc == 4 ? argv[3] : "";
    const bool shared = command.ends_with("-shared");
    kf::dbf::SetErrorTrapping(false);
    kf::DateLib::SetCentury(true);
    kf::TTzDbf table("child");
    table.SetExclusive(!shared);
    table.SetCreateIfNotFound(false);
    table.SetDbfFileName(argv[2]);
    table.SetActive(true);
    if (command == "hold" || command == "hold-shared") Hold(table);
    if (table.Active()) {
        if (command == "append-shared") {
            table.ClearRecord();
            table.DoInsert();
        } else if (command == "pack") {
            KillAt(arg);
            table.Pack();
        } else if (command == "pack-limited") {
            kf::test::FileSizeCap cap(std::strtoull(arg.c_str(), nullptr, 10));
            kf::dbf::SetErrorTrapping(true);
            table.Pack();
        } else if (command != "open" && command != "open-shared") {
            return 99;
        }
    }
    const int code = kf::dbf::LastError();
    std::printf("%d %s\n", code, kf::dbf::LastErrorText().c_str());
    return code & 0xFF;
}
