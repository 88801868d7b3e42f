#include "commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "kf/compress.h"
#include "kf/dos_date_time.h"

namespace kf::kfarc {
namespace {

bool Listed(const TEntryList& list, const std::string& name) {
    for (const TEntryLine& line : list) {
        if (SameEntryName(line.text, name)) return true;
    }
    return false;
}

TEntryList ListOf(const std::string& archive) {
    TCompress compress;
    TEntryList list;
    compress.ListArchive(archive, list);
    return list;
}

std::string MethodName(std::uint8_t method) {
    // Appended, not prefixed: GCC 12 warns falsely about the prefix when optimizing.
    std::string unknown = "#";
    unknown += std::to_string(method);
    return MethodIdOf(method).value_or(unknown);
}

// A path in the archive's form, with "\" between folders.
std::string ArchiveForm(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// The archive name of a file operand: a leading "./" or "/" goes.
std::string EntryNameOf(std::string file) {
    while (file.rfind("./", 0) == 0) file.erase(0, 2);
    while (!file.empty() && file.front() == '/') file.erase(0, 1);
    return ArchiveForm(file);
}

bool HasDotDotPart(const std::string& path) {
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

// The entry name behind an output path, when that path would leave the target folder.
std::optional<std::string> Escaping(const std::string& path, const std::string& target) {
    if (path.rfind(target, 0) != 0) return ArchiveForm(path);
    std::string rest = path.substr(target.size());
    if (HasDotDotPart(rest)) return ArchiveForm(rest);
    return std::nullopt;
}

// Empty when the entries read whole add up to the archive's total, and the total takes in
// every entry; else what is missing. Expanding stops once the total is reached, so a total
// short of the entries leaves the later ones out.
std::string Truncation(const std::string& archive, const TEntryList& listed) {
    TFileStream file(archive, FileMode::Read);
    const std::int64_t size = file.Size();
    const std::int32_t total = TCompress().ReadArchiveHeader(file).archiveTotalSize;
    std::int64_t whole = 0;
    std::int64_t entries = 0;
    for (const TEntryLine& line : listed) {
        const TCompressedFileInfo& info = *line.info;
        std::int64_t end = std::int64_t{info.HeaderOffset} + kFileHeaderSize +
                           static_cast<std::int64_t>(line.text.size()) + info.CompressedSize;
        if (end <= size) whole += info.ExpandedSize;
        entries += info.ExpandedSize;
    }
    if (whole < total)
        return "archive is truncated: " + std::to_string(whole) + " of " + std::to_string(total) +
               " bytes";
    if (entries > total)
        return "archive's total is short: its entries hold " + std::to_string(entries) +
               " bytes, of which " + std::to_string(std::max<std::int32_t>(total, 0)) + " expand";
    return {};
}

int ReportTruncation(const std::string& truncation) {
    if (truncation.empty()) return 0;
    std::cerr << "kfarc: " << truncation << '\n';
    return 1;
}

}  // namespace

int RunList(const Invocation& inv) {
    TEntryList list = ListOf(inv.operands[0]);
    std::printf("%10s %10s %-6s %-6s %-19s %s\n", "Expanded", "Compressed", "Method", "Lock",
                "Date", "Name");
    for (const TEntryLine& line : list) {
        const TCompressedFileInfo& info = *line.info;
        DosDateTime d = DecodeDosDateTime(info.FileDate);
        std::printf("%10d %10d %-6s %-6s %04d-%02d-%02d %02d:%02d:%02d %s\n", info.ExpandedSize,
                    info.CompressedSize, MethodName(info.Method).c_str(),
                    info.Locked ? "locked" : "open", d.year, d.month, d.day, d.hour, d.minute,
                    d.second, line.text.c_str());
    }
    return ReportTruncation(Truncation(inv.operands[0], list));
}

int RunExtract(const Invocation& inv) {
    const std::string& archive = inv.operands[0];
    TCompress compress;
    compress.SetKey(inv.key);
    // An empty folder would make every path look as if it were inside it.
    bool hasDir = inv.operands.size() > 1 && !inv.operands[1].empty();
    compress.SetTargetPath(hasDir ? inv.operands[1] : ".");
    compress.SetMakeDirectories(true);
    compress.SetExceptionOnFileError(true);
    compress.SetCheckSpaceBeforeExpand(true);

    int status = 0;
    if (!inv.allowRooted) {
        compress.OnCheckFile = [&](std::string& path, TCProcessMode) {
            if (auto name = Escaping(path, compress.TargetPath())) {
                std::cerr << "kfarc: refused \"" << *name
                          << "\": it would land outside the target folder"
                             " (--allow-rooted writes it)\n";
                path.clear();
                status = 1;
            }
        };
    }
    TEntryList wanted;
    TEntryList listed = ListOf(archive);
    for (std::size_t i = 2; i < inv.operands.size(); ++i) {
        if (!Listed(listed, inv.operands[i])) {
            std::cerr << "kfarc: " << inv.operands[i] << ": no such entry\n";
            status = 1;
        }
        wanted.push_back({inv.operands[i], nullptr});
    }
    const std::string truncation = Truncation(archive, listed);
    try {
        compress.ExpandFiles(archive, inv.operands.size() > 2 ? &wanted : nullptr);
    } catch (const Exception& e) {
        // The entry cut off at the end fails; the whole ones before it are written.
        if (truncation.empty()) throw;
        std::cerr << "kfarc: " << e.what() << '\n';
    }
    if (ReportTruncation(truncation) != 0) return 1;
    return status;
}

int RunCreate(const Invocation& inv) {
    TCompress compress;
    compress.SetKey(inv.key);
    std::uint8_t method = compress.MethodFromID(inv.method);
    // Expanding ends once the archive's total is reached, so empty files go first, where it
    // still reaches them.
    std::vector<TArchiveSource> empty;
    std::vector<TArchiveSource> files;
    for (std::size_t i = 1; i < inv.operands.size(); ++i) {
        const std::string& name = inv.operands[i];
        std::error_code error;
        bool isEmpty = std::filesystem::is_regular_file(name, error) &&
                       std::filesystem::file_size(name, error) == 0 && !error;
        (isEmpty ? empty : files).push_back({name, EntryNameOf(name), method});
    }
    if (files.empty()) {
        std::cerr << "kfarc: every file is empty: their archive would expand to nothing\n";
        return 1;
    }
    files.insert(files.begin(), empty.begin(), empty.end());
    compress.CompressFiles(inv.operands[0], files);
    return 0;
}

int RunCat(const Invocation& inv) {
    const std::string& archive = inv.operands[0];
    const std::string& name = inv.operands[1];
    const TEntryList listed = ListOf(archive);
    if (!Listed(listed, name)) {
        std::cerr << "kfarc: " << name << ": no such entry\n";
        return 1;
    }
    TCompress compress;
    compress.SetKey(inv.key);
    TMemoryStream data;
    compress.ExpandEntryToStream(archive, data, name);
    if (!data.Bytes().empty()) std::fwrite(data.Bytes().data(), 1, data.Bytes().size(), stdout);
    if (std::fflush(stdout) != 0) return 1;
    return ReportTruncation(Truncation(archive, listed));
}

}  // namespace kf::kfarc
