// A second process on a table file, for the tests of exclusive use:
//   table_child open <file>   tries an exclusive open; exits with the engine's error code
//                             (its low 8 bits), 0 when the table opened
//   table_child hold <file>   opens it exclusively, writes "ready" to standard output and
//                             waits to be killed; exits with 100 when it cannot open it
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kf/dates.h"
#include "kf/dbf.h"
#include "kf/dbf_engine.h"

int main(int argc, char** argv) {
    if (argc != 3) return 99;
    const std::string command = argv[1];
    kf::dbf::SetErrorTrapping(false);
    kf::DateLib::SetCentury(true);
    kf::TTzDbf table("child");
    table.SetExclusive(true);
    table.SetCreateIfNotFound(false);
    table.SetDbfFileName(argv[2]);
    table.SetActive(true);
    if (command == "open") {
        std::fprintf(stderr, "table_child: %d %s\n", kf::dbf::LastError(),
                     kf::dbf::LastErrorText().c_str());
        return table.Active() ? 0 : kf::dbf::LastError() & 0xFF;
    }
    if (command == "hold") {
        if (!table.Active()) return 100;
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (;;) ::pause();
    }
    return 99;
}
