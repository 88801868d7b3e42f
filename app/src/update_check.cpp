#include "kf/update_check.h"

#include <algorithm>
#include <vector>

#include "kf/file_copy.h"
#include "kf/file_replacement.h"
#include "kf/program_files.h"
#include "kf/script_merge.h"
#include "kf/script_set_names.h"
#include "kf/string_scrambler.h"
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
// sane size, with a right checksum.
bool UsableArchive(TCompress& compress, const std::string& file) {
    TEntryList entries;
    compress.ListArchive(file, entries);
    std::int64_t contents = 0;
    for (const auto& entry : entries) {
        if (!IsScriptSetEntryName(entry.text)) return false;
        contents += entry.info ? std::max<std::int32_t>(entry.info->ExpandedSize, 0) : 0;
    }
    if (contents > kMaxArchiveContents) return false;
    const std::string templ = DESencripta(kStoredTemplateEntry);
    bool hasTemplate = false;
    for (const auto& entry : entries) {
        TMemoryStream data;
        compress.ExpandEntryToStream(file, data, entry.text);
        hasTemplate = hasTemplate || entry.text == templ;
    }
    return hasTemplate;
}

// The downloaded archive replaces "data.idx", keeping its permissions, only once it is
// complete and usable.
bool InstallArchive(TCompress& compress, const std::vector<std::uint8_t>& bytes) {
    FileReplacement archive(kArchiveFileName);
    if (archive.Error() != 0) throw EFCreateError(kArchiveFileName);
    {
        TFileStream file(archive.TempName(), FileMode::Create);
        file.WriteAll(bytes.data(), bytes.size());
    }
    if (!UsableArchive(compress, archive.TempName())) return false;
    if (archive.Commit() != 0) throw EFCreateError(kArchiveFileName);
    return true;
}

}  // namespace

TUpdateOutcome FetchScriptSet(const TProgramState& state, const std::string& base,
                              const std::optional<MinisignKey>& key, TCompress& compress,
                              const TFetch& fetch) {
    const TextLines reply =
        SplitLines(fetch(UpdateAddress(kStoredVersionURL, base), kMaxVersionText).Text());
    if (!reply.empty()) {
        if (reply.front() == state.VersionCode) return TUpdateOutcome::Current;
        // Any other length is an error text, not a version code.
        if (reply.front().size() != kVersionCodeLength) return TUpdateOutcome::NoAnswer;
    }
    const std::string archiveURL = UpdateAddress(kStoredArchiveURL, base);
    const std::vector<std::uint8_t> archive = fetch(archiveURL, kMaxArchiveContents).Bytes();
    const std::string signature = fetch(SignatureAddress(archiveURL), kMaxSignature).Text();
    if (!key) return TUpdateOutcome::NoAnswer;
    key->Verify(archive, signature);
    if (!InstallArchive(compress, archive)) return TUpdateOutcome::NoAnswer;
    return TUpdateOutcome::Installed;
}

void BackUpTable() {
    FileReplacement backup(kTableBackupName, 0600);
    if (backup.Error() != 0) throw EFCreateError(kTableBackupName);
    CopyFile(kTableFileName, backup.TempName());
    if (backup.Commit() != 0) throw EFCreateError(kTableBackupName);
}

}  // namespace kf
