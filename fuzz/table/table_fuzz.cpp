// Opens arbitrary bytes as the account table with the program's scrambler, walks it both
// ways reading every field, builds an index on its first field and walks that order. The
// input's size picks the sharing mode and whether the record count comes from the file size.
#include <cstdint>
#include <string>

#include "kf/dates.h"
#include "kf/dbf.h"
#include "kf/record_scrambler.h"
#include "scratch_folder.h"

namespace {

void ReadEveryField(kf::TTzDbf& table) {
    for (int n = 1; n <= table.FieldCount(); ++n) {
        const std::string name = table.Field(n);
        std::string text;
        double number = 0;
        bool flag = false;
        switch (table.FieldType(n)) {
            case 'C':
                table.GetCField(name, text);
                break;
            case 'D':
                table.GetDField(name, text);
                break;
            case 'L':
                table.GetLField(name, flag);
                break;
            case 'N':
            case 'F':
                table.GetNField(name, number);
                break;
            default:
                table.GetMField(name);
        }
    }
    table.Deleted();
}

// Walks at most `steps` records each way in the table's order.
void Walk(kf::TTzDbf& table, int steps) {
    int n = 0;
    for (table.GoTop(); !table.Eof() && n < steps; table.Skip(), ++n) ReadEveryField(table);
    n = 0;
    for (table.GoBottom(); !table.Bof() && n < steps; table.Skip(-1), ++n) ReadEveryField(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        // Errors are kept, not shown: the process goes on with the next input.
        kf::dbf::SetErrorHandler([](int, const std::string&) {});
        kf::DateLib::SetCentury(true);
        return true;
    }();
    (void)ready;
    const std::string file = kf::fuzz::ScratchFolder() + "fuzz.dbf";
    kf::fuzz::WriteScratchFile(file, data, size);
    {
        kf::TTzDbf table("fuzz");
        table.SetCreateIfNotFound(false);
        table.SetExclusive(size % 2 == 0);
        table.SetAutoFixRecCount(size % 4 < 2);
        table.SetDbfFileName(file);
        table.SetActive(true);
        if (table.Active()) {
            table.SetEncrypt(kf::EncryptProc, kf::DecryptProc);
            Walk(table, 300);
            if (table.FieldCount() > 0 &&
                table.IndexOn(table.Field(1), kf::fuzz::ScratchFolder() + "fuzz.ndx"))
                Walk(table, 300);
        }
        table.SetActive(false);
    }
    return 0;
}
