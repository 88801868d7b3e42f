#pragma once

// Looks for secrets in files as anyone who can read them would: a text as it was typed, and
// as the table stores it at each field of the account record, scrambled.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kf/record_scrambler.h"
#include "temp_dir.h"

namespace kf::test {

// Offsets of the account record's character fields after the deletion flag: username,
// password, service, pw, notes.
inline constexpr std::size_t kSecretFieldOffsets[] = {0, 30, 50, 88, 111};

// The forms a secret takes in a file: plain, and scrambled at each field it can be stored in.
inline std::vector<std::string> StoredForms(const std::string& secret) {
    std::vector<std::string> forms{secret};
    for (std::size_t offset : kSecretFieldOffsets) {
        std::vector<std::uint8_t> record(311, ' ');
        std::copy(secret.begin(), secret.end(), record.begin() + static_cast<long>(offset));
        EncryptProc(record.data(), record.size());
        forms.emplace_back(record.begin() + static_cast<long>(offset),
                           record.begin() + static_cast<long>(offset + secret.size()));
    }
    return forms;
}

// Every regular file under the folders (links not followed) that holds one of the secrets in
// one of its stored forms; folders that cannot be read are passed over.
inline std::vector<std::string> FilesHoldingSecrets(
    const std::vector<std::filesystem::path>& folders, const std::vector<std::string>& secrets) {
    namespace fs = std::filesystem;
    std::vector<std::string> forms;
    for (const std::string& secret : secrets)
        for (std::string& form : StoredForms(secret)) forms.push_back(std::move(form));
    std::vector<std::string> found;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                            ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
            const std::string bytes = ReadFileBytes(it->path());
            for (const std::string& form : forms) {
                if (bytes.find(form) == std::string::npos) continue;
                found.push_back(it->path().string());
                break;
            }
        }
    }
    return found;
}

}  // namespace kf::test
