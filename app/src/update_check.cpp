#include "kf/update_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "kf/file_copy.h"
#include "kf/file_replacement.h"
#include "kf/program_files.h"
#include "kf/script_merge.h"
#include "kf/script_set_names.h"
#include "kf/string_scrambler.h"
#include "kf/update_rules.h"
#include "kf/update_source.h"
#include "kf/update_texts.h"

namespace kf {
namespace {

// The login pages are small. An archive may claim any size for an entry, and the decoder
// makes that many bytes even from a few of data, so a claim past this refuses it unread; a
// download past it is refused before it fills the memory.
constexpr std::int64_t kMaxArchiveContents = std::int64_t{64} << 20;
// A version code and a minisign signature take a line or four.
constexpr std::int64_t kMaxVersionText = 4096;
constexpr std::int64_t kMaxSignature = 4096;

// An archive the program can start and connect with: it lists, holds only plain file names
// that are none of the program's own, holds the template, and every entry expands, within a
// sane size, with a right checksum. Gives the template's version code, read as a connection
// reads it; nullopt for an unusable archive.
std::optional<std::string> ScriptSetCode(TCompress& compress, const std::string& file) {
    TEntryList entries;
    compress.ListArchive(file, entries);
    std::int64_t contents = 0;
    for (const auto& entry : entries) {
        if (!IsScriptSetEntryName(entry.text)) return std::nullopt;
        contents += entry.info ? std::max<std::int32_t>(entry.info->ExpandedSize, 0) : 0;
    }
    if (contents > kMaxArchiveContents) return std::nullopt;
    const std::string templ = DESencripta(kStoredTemplateEntry);
    std::optional<std::string> code;
    for (const auto& entry : entries) {
        TMemoryStream data;
        compress.ExpandEntryToStream(file, data, entry.text);
        if (!code && entry.text == templ) code = TemplateVersionCode(SplitLines(data.Text()));
    }
    return code;
}

// The downloaded archive replaces "data.idx", keeping its permissions, only once it is
// complete, usable and of the announced, newer version.
bool InstallArchive(TCompress& compress, const std::vector<std::uint8_t>& bytes,
                    const std::string& announced, const std::string& installed) {
    FileReplacement archive(kArchiveFileName);
    if (archive.Error() != 0) throw EFCreateError(kArchiveFileName);
    {
        TFileStream file(archive.TempName(), FileMode::Create);
        file.WriteAll(bytes.data(), bytes.size());
    }
    const std::optional<std::string> code = ScriptSetCode(compress, archive.TempName());
    if (!code || !ArchiveAccepted(*code, announced, installed)) return false;
    if (archive.Commit() != 0) throw EFCreateError(kArchiveFileName);
    return true;
}

}  // namespace

TUpdateOutcome FetchScriptSet(const TProgramState& state, const TUpdateSettings& settings,
                              TCompress& compress, const TFetch& fetch) {
    const TAnnouncement announced = ReadVersionReply(
        fetch(UpdateAddress(kStoredVersionURL, settings.Base), kMaxVersionText).Text(),
        state.VersionCode);
    if (announced.reply == TVersionReply::Current) return TUpdateOutcome::Current;
    if (announced.reply == TVersionReply::Refused) return TUpdateOutcome::NoAnswer;
    const std::string archiveURL = UpdateAddress(kStoredArchiveURL, settings.Base);
    const std::vector<std::uint8_t> archive = fetch(archiveURL, kMaxArchiveContents).Bytes();
    const std::string signature = fetch(SignatureAddress(archiveURL), kMaxSignature).Text();
    if (!settings.Key) return TUpdateOutcome::NoAnswer;
    settings.Key->Verify(archive, signature);
    if (!InstallArchive(compress, archive, announced.code, state.VersionCode))
        return TUpdateOutcome::NoAnswer;
    return TUpdateOutcome::Installed;
}

void BackUpTable(const std::string& listFile) {
    // Private from its first byte whatever file was there: it holds every password.
    FileReplacement backup = FileReplacement::WithMode(kTableBackupName, S_IRUSR | S_IWUSR);
    if (backup.Error() != 0) throw EFCreateError(kTableBackupName);
    CopyFileInto(listFile, backup.Fd(), kTableBackupName);
    if (backup.Commit() != 0) throw EFCreateError(kTableBackupName);
}

}  // namespace kf
