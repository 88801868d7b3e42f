#include "kf/settings_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "kf/safe_folder.h"
#include "kf/user_folders.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
};

using Store = std::vector<Section>;

bool SameText(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string SectionName(RegRoot root, std::string key) {
    while (!key.empty() && key.back() == '\\') key.pop_back();
    const char* prefix = root == RegRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    return key.empty() ? prefix : std::string(prefix) + "\\" + key;
}

// Characters that would break the line format are written as %XX.
bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c == 0x7f || c == '%' || c == '=' || c == '[' || c == ']';
}

std::string Escape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (NeedsEscape(c)) {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (text[i] == '%' && high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

Store Parse(std::istream& in) {
    Store store;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            store.push_back({Unescape(line.substr(1, line.size() - 2)), {}});
        } else if (auto eq = line.find('='); eq != std::string::npos && !store.empty()) {
            store.back().values.emplace_back(Unescape(line.substr(0, eq)),
                                             Unescape(line.substr(eq + 1)));
        }
    }
    return store;
}

std::string Format(const Store& store) {
    std::ostringstream out;
    for (const auto& section : store) {
        out << '[' << Escape(section.name) << "]\n";
        for (const auto& [name, value] : section.values)
            out << Escape(name) << '=' << Escape(value) << '\n';
    }
    return out.str();
}

Store Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? Parse(in) : Store();
}

// Written beside the store and renamed over it only when complete, private, in a folder that
// only the user can change (registry.ini names the folders setup proposes); the folders it
// makes are the user's alone whatever the umask.
bool SaveAtomically(const std::string& path, const std::string& text) {
    const fs::path store(path);
    try {
        TSafeFolder::Open(store.parent_path().string())
            .WriteFile(store.filename().string(), text, S_IRUSR | S_IWUSR);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

Section* FindSection(Store& store, const std::string& name) {
    auto it = std::find_if(store.begin(), store.end(),
                           [&](const Section& s) { return SameText(s.name, name); });
    return it == store.end() ? nullptr : &*it;
}

}  // namespace

std::string SettingsStorePath() {
    return XdgBaseFolder("XDG_CONFIG_HOME", "/.config") + "/keyfarer/registry.ini";
}

std::optional<std::string> ReadRegValue(RegRoot root, const std::string& key,
                                        const std::string& name) {
    Store store = Load(SettingsStorePath());
    Section* section = FindSection(store, SectionName(root, key));
    if (!section) return std::nullopt;
    for (const auto& [valueName, value] : section->values)
        if (SameText(valueName, name)) return value;
    return std::nullopt;
}

bool WriteRegValue(RegRoot root, const std::string& key, const std::string& name,
                   const std::string& value) {
    std::string path = SettingsStorePath();
    Store store = Load(path);
    std::string sectionName = SectionName(root, key);
    Section* section = FindSection(store, sectionName);
    if (!section) section = &store.emplace_back(Section{sectionName, {}});
    auto it = std::find_if(section->values.begin(), section->values.end(),
                           [&](const auto& entry) { return SameText(entry.first, name); });
    if (it == section->values.end())
        section->values.emplace_back(name, value);
    else
        it->second = value;
    return SaveAtomically(path, Format(store));
}

}  // namespace kf
