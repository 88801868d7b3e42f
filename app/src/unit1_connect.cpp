/*
 * Builds the connection page for the current account and opens it. connect() checks authorization
 * and that a listed record is current, validates the script, re-expands the archive so a fresh
 * page template is loaded, stamps the record's date, substitutes the user name and password into
 * the script's lines and merges them into a copy of the template. After the update check it either
 * hands the login to the browser or writes the page through WritePage and opens it with the shell.
 * State.PageTemplate is shared: expandeFiles resets and refills it, and connect reads it only
 * after expandeFiles has returned true.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "kf/account_table.h"
#include "kf/dates.h"
#include "kf/dbf_errors.h"
#include "kf/message_box.h"
#include "kf/program_files.h"
#include "kf/script_merge.h"
#include "kf/shell.h"
#include "kf/string_scrambler.h"
#include "kf/unit1.h"
#include "kf/update_texts.h"

namespace kf {
namespace {

const char* const kPageNotSaved = "The submission script could not be saved!";

class EPageNotWritten : public Exception {
  public:
    explicit EPageNotWritten(const std::string& path) : Exception("Cannot write " + path) {}
};

std::string ReadWholeFile(const std::string& name) {
    TFileStream file(name, FileMode::Read);
    // The buffer is sized from the stream's length first; a short read throws EFOpenError rather
    // than returning a partly filled text.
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
    // On success `script` holds the path that ReadWholeFile reads below; false ends the
    // connection.
    if (!validscript(script)) return;
    // A stale template from an earlier connection must never be merged again.
    try {
        // Passing true also writes the other archive entries to the temporary folder; a write
        // failure there is reported as a short write, not as missing files.
        if (!expandeFiles(true)) {
            MessageBox(kMissingFilesText, MsgIcon::Error);
            return;
        }
    } catch (const EWriteError&) {
        MessageBox(dbf::CodeText(dbf::kErrShortWrite), MsgIcon::Error);
        return;
    }
    // The date is stored with Replace before the script is read, so it stays even when a later
    // step fails.
    table.SetDField("date", DateLib::Format(DateLib::Today()));
    table.Replace();
    try {
        const std::string scriptText = ReadWholeFile(script);
        TextLines lines = SplitLines(scriptText);
        for (auto& line : lines) line = SubstituteLine(line, user, pass);
        // Cleared first so that a throwing MergeScript leaves no earlier connection's code; an
        // empty code makes actualizado skip its day count.
        State.VersionCode.clear();
        // The merge works on a copy, so State.PageTemplate keeps the unmerged lines; the optional
        // is set because expandeFiles returned true.
        TextLines page = *State.PageTemplate;
        State.VersionCode = MergeScript(page, lines);
        actualizado();
        // Closed while the check ran: no page is written, and the close goes on.
        if (closeRequested_) {
            closeRequested_ = false;
            close();
            return;
        }
        // When the browser takes the login, it opens the page later through the same
        // OpenConnectionPage callback.
        if (HandToBrowser(script, scriptText, user, pass, page)) return;
        OpenConnectionPage(page);
    } catch (const Exception&) {
        MessageBox(kPageNotSaved, MsgIcon::Error);
    }
}

void TForm1::OpenConnectionPage(const TextLines& page) {
    try {
        WritePage(page);
    } catch (const Exception&) {
        MessageBox(kPageNotSaved, MsgIcon::Error);
        return;
    }
    // The shell opens the page only after a complete write.
    ShellOpen(State.PagePath);
}

bool TForm1::validscript(std::string& file) {
    return ValidScript(dmod.misdatos, file);
}

bool TForm1::expandeFiles(bool expand) {
    State.ArchiveEntries.clear();
    State.PageTemplate.reset();
    try {
        Compress1.ListArchive(kArchiveFileName, State.ArchiveEntries);
    } catch (const Exception&) {
        // What was listed before the failure is all there is.
    }
    // The template's entry name comes from DESencripta on a stored constant and is matched exactly
    // against the listed names.
    const std::string name = DESencripta(kStoredTemplateEntry);
    auto entry = std::find_if(State.ArchiveEntries.begin(), State.ArchiveEntries.end(),
                              [&](const TEntryLine& line) { return line.text == name; });
    if (entry == State.ArchiveEntries.end()) return false;
    try {
        TMemoryStream stream;
        Compress1.ExpandEntryToStream(kArchiveFileName, stream, name);
        stream.SetPosition(0);
        State.PageTemplate = SplitLines(stream.Text());
        // Dropping the template from the list keeps it out of the entries that ExpandFiles is then
        // given.
        State.ArchiveEntries.erase(entry);
        if (expand) {
            Compress1.SetTargetPath(GetTempDir());
            Compress1.ExpandFiles(kArchiveFileName, &State.ArchiveEntries);
            // ExpandedFiles is not cleared here, so names gather across connections.
            for (const auto& written : State.ArchiveEntries)
                State.ExpandedFiles.insert(written.text);
        }
    } catch (const EWriteError&) {
        // A full disk is said as such, not taken for missing files.
        State.PageTemplate.reset();
        throw;
    } catch (const Exception&) {
        State.PageTemplate.reset();
        return false;
    }
    return true;
}

// The page holds a password: only its owner may read it, and a link planted in its place
// is not followed.
void TForm1::WritePage(const TextLines& lines) {
    const int fd =
        ::open(State.PagePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw EPageNotWritten(State.PagePath);
    const std::string text = JoinLinesCrLf(lines);
    // The mode given to open applies only when the file is created; an existing file keeps its old
    // mode until fchmod sets it.
    bool ok = fchmod(fd, 0600) == 0;
    // write may take fewer bytes than asked, so the loop resumes at `done`; a return of 0 or -1
    // ends it as a failure.
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // close is checked even after a failed write, and its failure alone also fails the page.
    ok = ::close(fd) == 0 && ok;
    if (!ok) throw EPageNotWritten(State.PagePath);
}

}  // namespace kf
