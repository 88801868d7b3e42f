// Reads arbitrary bytes as a password list and as a submission script. A list is read or
// refused with its own error, every row is imported or named as left out, and what is
// imported is written out for a browser and read back the same way.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kf/csv.h"
#include "kf/password_list.h"
#include "kf/script_site.h"
#include "kf/service_hosts.h"

namespace {

const kf::TServiceHosts& Scripts() {
    static const kf::TServiceHosts* hosts = [] {
        auto* h = new kf::TServiceHosts;
        h->Add("demo", "<form method=\"post\" action=\"http://127.0.0.1:8787/login\">");
        h->Add("github", "<form method=\"post\" action=\"https://github.com/session\">");
        h->Add("relative", "<form action=\"/login\">");
        return h;
    }();
    return *hosts;
}

// Every row after the first is imported or named.
void CheckAccounted(const kf::TImportResult& result, std::size_t rows) {
    if (result.accounts.size() + result.skipped.size() + result.conflicts.size() != rows - 1)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kf::TScriptSite site = kf::ReadScriptSite(text);
    if (site.formAction.size() > size) std::abort();
    kf::TImportResult result;
    try {
        result = kf::ReadPasswordList(text, Scripts(), {});
    } catch (const kf::ECsvMalformed&) {
        return 0;
    } catch (const kf::ENotPasswordList&) {
        return 0;
    }
    CheckAccounted(result, kf::ReadCsv(text).size());
    kf::ImportSummary(result);
    const kf::TExportedList list = kf::WritePasswordList(result.accounts, Scripts());
    kf::ExportSummary(list);
    // A list the export wrote is always read; an exception here escapes as a finding.
    CheckAccounted(kf::ReadPasswordList(list.csv, Scripts(), {}), result.accounts.size() + 1);
    return 0;
}
