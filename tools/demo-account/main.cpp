// kfdemoaccount FOLDER: adds the account "demo" (password "demo") of the service "demo" to
// FOLDER/data.dbf, creating the table when it is missing.
#include <cstdio>
#include <string>

#include "kf/dates.h"
#include "kf/record_scrambler.h"
#include "kf/unit2.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kfdemoaccount FOLDER\n");
        return 2;
    }
    kf::DateLib::SetCentury(true);
    kf::Tdmod dmod;
    kf::TTzDbf& table = dmod.misdatos;
    table.SetDbfFileName(std::string(argv[1]) + "/data.dbf");
    table.SetActive(true);
    table.SetEncrypt(kf::EncryptProc, kf::DecryptProc);
    table.ClearRecord();
    table.SetCField("username", "demo");
    table.SetCField("password", "demo");
    table.SetCField("service", "demo");
    table.SetCField("notes", "The demo service: run `make demo` and press Connect.");
    table.Append();
    table.SetActive(false);
    return 0;
}
