#include "file_stamp.h"

#include <sys/stat.h>

#include "kf/dos_date_time.h"

namespace kf {

void StampFileTime(TFileStream& file, std::uint32_t dosDateTime) {
    auto time = TimeFromDosDateTime(dosDateTime);
    if (!time) return;
    const struct timespec times[2] = {{*time, 0}, {*time, 0}};
    ::futimens(file.Handle(), times);
}

void ApplyAttributes(const std::string& path, std::int16_t attributes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & kAttrReadOnly) ? mode & ~mode_t{0222} : mode | S_IWUSR;
    ::chmod(path.c_str(), mode);
}

std::uint32_t FileDosDateTime(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? DosDateTimeFromTime(st.st_mtime) : 0;
}

std::int16_t FileAttributes(const std::string& path) {
    struct stat st {};
    bool readOnly = ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
    return static_cast<std::int16_t>(kAttrArchive | (readOnly ? kAttrReadOnly : 0));
}

}  // namespace kf
