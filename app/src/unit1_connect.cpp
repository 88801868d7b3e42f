#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "kf/dates.h"
#include "kf/dbf_engine.h"
#include "kf/message_box.h"
#include "kf/shell.h"
#include "kf/string_scrambler.h"
#include "kf/unit1.h"
#include "kf/update_texts.h"

namespace kf {
namespace {

constexpr const char* kDataIdx = "data.idx";
const std::string kMissingFiles = "Some files are missing. Please reinstall the program.";

class EPageNotWritten : public Exception {
  public:
    explicit EPageNotWritten(const std::string& path) : Exception("Cannot write " + path) {}
};

// A name in the program folder: no folder part, nothing that ends the name early.
bool IsPlainFileName(const std::string& name) {
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

std::string ReadWholeFile(const std::string& name) {
    TFileStream file(name, FileMode::Read);
    std::string text(static_cast<std::size_t>(file.Size()), '\0');
    if (!file.ReadExact(text.data(), text.size())) throw EFOpenError(name);
    return text;
}

}  // namespace

void TForm1::connect() {
    if (!autorizacion()) return;
    TTzDbf& table = dmod.misdatos;
    // A deleted account is not listed; when it is current, no listed one is left.
    if (table.RecCount() < 1 || table.Deleted()) {
        MessageBox("There are no records in database!", MsgIcon::Error);
        return;
    }
    const std::string user = TrimControl(table.GetCField("username"));
    const std::string pass = TrimControl(table.GetCField("password"));
    std::string script;
    if (!validscript(script)) return;
    // A stale template from an earlier connection must never be merged again.
    try {
        if (!expandeFiles(true)) {
            MessageBox(kMissingFiles, MsgIcon::Error);
            return;
        }
    } catch (const EWriteError&) {
        MessageBox(dbf::CodeText(dbf::kErrShortWrite), MsgIcon::Error);
        return;
    }
    table.SetDField("date", DateLib::Format(DateLib::Today()));
    table.Replace();
    try {
        TextLines lines = SplitLines(ReadWholeFile(script));
        for (auto& line : lines) line = SubstituteLine(line, user, pass);
        VersionCode.clear();
        TextLines page = *PageTemplate;
        VersionCode = MergeScript(page, lines);
        actualizado();
        // Closed while the check ran: no page is written, and the close goes on.
        if (closeRequested_) {
            closeRequested_ = false;
            close();
            return;
        }
        WritePage(page);
    } catch (const Exception&) {
        MessageBox("The submission script could not be saved!", MsgIcon::Error);
        return;
    }
    ShellOpen(PagePath);
}

bool TForm1::validscript(std::string& file) {
    file = TrimControl(dmod.misdatos.GetCField("service")) + ".sub";
    // A service that names a path has no script: a file planted there must not get the account.
    if (IsPlainFileName(file) && access(file.c_str(), F_OK) == 0) return true;
    MessageBox("\"" + file + "\" submission script does not exist!", MsgIcon::Error);
    return false;
}

bool TForm1::expandeFiles(bool expand) {
    ArchiveEntries.clear();
    PageTemplate.reset();
    try {
        Compress1.ListArchive(kDataIdx, ArchiveEntries);
    } catch (const Exception&) {
        // What was listed before the failure is all there is.
    }
    const std::string name = DESencripta(kStoredTemplateEntry);
    auto entry = std::find_if(ArchiveEntries.begin(), ArchiveEntries.end(),
                              [&](const TEntryLine& line) { return line.text == name; });
    if (entry == ArchiveEntries.end()) return false;
    try {
        TMemoryStream stream;
        Compress1.ExpandEntryToStream(kDataIdx, stream, name);
        stream.SetPosition(0);
        PageTemplate = SplitLines(stream.Text());
        ArchiveEntries.erase(entry);
        if (expand) {
            Compress1.SetTargetPath(GetTempDir());
            Compress1.ExpandFiles(kDataIdx, &ArchiveEntries);
            for (const auto& written : ArchiveEntries) ExpandedFiles.insert(written.text);
        }
    } catch (const EWriteError&) {
        // A full disk is said as such, not taken for missing files.
        PageTemplate.reset();
        throw;
    } catch (const Exception&) {
        PageTemplate.reset();
        return false;
    }
    return true;
}

// The page holds a password: only its owner may read it, and a link planted in its place
// is not followed.
void TForm1::WritePage(const TextLines& lines) {
    const int fd =
        ::open(PagePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw EPageNotWritten(PagePath);
    const std::string text = JoinLinesCrLf(lines);
    bool ok = fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) throw EPageNotWritten(PagePath);
}

}  // namespace kf
