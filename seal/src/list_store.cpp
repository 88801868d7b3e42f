#include "kf/list_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "kf/file_replacement.h"
#include "kf/seal_errors.h"
#include "kf/sealed_file.h"
#include "kf/write_all.h"

namespace kf {
namespace {

// The most a list file may hold before it is read into memory.
const std::uint64_t kMostFileBytes = SealedSize(kSealedPlainMost);

// The whole file, or nothing when there is none. Throws EFOpenError.
std::optional<std::string> ReadIfThere(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw EFOpenError(path);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > kMostFileBytes)
        throw EFOpenError(path);
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw EFOpenError(path);
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Puts the bytes in place of the file, whole or not at all, readable by its owner alone
// whatever file was there. Throws EListNotSaved.
void WriteWhole(const std::string& path, std::span<const std::uint8_t> bytes) {
    FileReplacement file = FileReplacement::WithMode(path, S_IRUSR | S_IWUSR);
    int error = file.Error();
    errno = 0;
    if (error == 0 && !WriteAll(file.Fd(), bytes.data(), bytes.size()))
        error = errno != 0 ? errno : EIO;
    if (error == 0) error = file.Commit();
    if (error != 0) throw EListNotSaved(path, error);
}

void Remove(const std::string& path) {
    if (const int error = RemoveDurably(path); error != 0) throw EListNotSaved(path, error);
}

// The table of the in-memory file, mapped for reading while it is put on disk.
class MemoryView {
  public:
    explicit MemoryView(int fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) throw EListNotSaved("memory", errno);
        size_ = static_cast<std::size_t>(st.st_size);
        if (size_ == 0) return;
        void* map = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) throw EListNotSaved("memory", errno);
        data_ = static_cast<const std::uint8_t*>(map);
    }
    ~MemoryView() {
        if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    }
    MemoryView(const MemoryView&) = delete;
    MemoryView& operator=(const MemoryView&) = delete;
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

  private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace

EListNotSaved::EListNotSaved(const std::string& fileName, int error)
    : Exception("The account list could not be saved in " + fileName + ": " + std::strerror(error) +
                "."),
      error_(error) {}

TListStore::TListStore(std::string folder, const TKdfParams& params)
    : folder_(std::move(folder)),
      params_(params),
      memory_(::memfd_create(kPlainName, MFD_CLOEXEC)) {
    if (memory_.get() < 0) throw EFOpenError(kPlainName);
    std::optional<std::string> sealed = ReadIfThere(PathOf(kSealedName));
    std::optional<std::string> plain = ReadIfThere(PathOf(kPlainName));
    sealedFrom_ = kSealedName;
    // A sealed list under the plain table's name is known by its header.
    if (!sealed && plain && LooksSealed(Bytes(*plain))) {
        sealed = std::move(plain);
        plain.reset();
        sealedFrom_ = kPlainName;
    }
    if (sealed) {
        CheckSealedList(Bytes(*sealed), PathOf(sealedFrom_.c_str()));
        sealedBytes_ = std::move(sealed);
        plainBeside_ = plain.has_value();
    } else if (plain) {
        LoadMemory(*plain);
        Wipe(plain->data(), plain->size());
    } else {
        fresh_ = true;
    }
}

std::string TListStore::PathOf(const char* name) const {
    if (folder_.empty()) return name;
    return folder_.back() == '/' ? folder_ + name : folder_ + "/" + name;
}

std::string TListStore::DiskFile() const {
    return PathOf(Sealed() || Locked() ? kSealedName : kPlainName);
}

void TListStore::LoadMemory(std::string_view bytes) {
    if (::ftruncate(memory_.get(), 0) != 0) throw EFOpenError(kPlainName);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::pwrite(memory_.get(), bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw EFOpenError(kPlainName);
        done += static_cast<std::size_t>(put);
    }
}

void TListStore::Unlock(std::string_view password) {
    const TSealHeader header = CheckSealedList(Bytes(*sealedBytes_), PathOf(sealedFrom_.c_str()));
    TSealKey key(password, header.salt, header.kdf);
    const TGuardedBytes plain = UnsealList(Bytes(*sealedBytes_), key);
    LoadMemory(plain.text());
    key_.emplace(std::move(key));
    sealedBytes_.reset();
}

void TListStore::Commit() {
    const MemoryView table(memory_.get());
    if (key_) {
        WriteWhole(PathOf(kSealedName), SealList(table.bytes(), *key_));
        // The sealed list is the list: a plain table, or one under the old name, is stale.
        Remove(PathOf(kPlainName));
        plainBeside_ = false;
        sealedFrom_ = kSealedName;
    } else {
        WriteWhole(PathOf(kPlainName), table.bytes());
    }
}

void TListStore::SealWith(std::string_view password) {
    std::optional<TSealKey> previous = std::move(key_);
    key_.emplace(TSealKey::WithNewSalt(password, params_));
    Commit();
    RewriteBackup(previous);
}

void TListStore::Unseal() {
    std::optional<TSealKey> previous = std::move(key_);
    key_.reset();
    Commit();
    Remove(PathOf(kSealedName));
    RewriteBackup(previous);
}

// The backup follows the list: sealed under the new key, or plain, with the accounts it held;
// one that the previous key cannot open is removed.
void TListStore::RewriteBackup(const std::optional<TSealKey>& previous) {
    const std::string path = PathOf(kBackupName);
    std::optional<std::string> bytes;
    try {
        bytes = ReadIfThere(path);
    } catch (const EFOpenError&) {
        Remove(path);
        return;
    }
    if (!bytes) return;
    std::optional<TGuardedBytes> plain;
    if (!LooksSealed(Bytes(*bytes))) {
        plain.emplace(std::string_view(*bytes));
    } else if (previous) {
        try {
            CheckSealedList(Bytes(*bytes), path);
            plain.emplace(UnsealList(Bytes(*bytes), *previous));
        } catch (const Exception&) {
        }
    }
    Wipe(bytes->data(), bytes->size());
    if (!plain) {
        Remove(path);
        return;
    }
    if (key_)
        WriteWhole(path, SealList(plain->bytes(), *key_));
    else
        WriteWhole(path, plain->bytes());
}

}  // namespace kf
