#include "kf/service_hosts.h"

#include <QChar>
#include <algorithm>

namespace kf {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return QChar::toLower(static_cast<unsigned char>(x)) ==
               QChar::toLower(static_cast<unsigned char>(y));
    });
}

}  // namespace

void TServiceHosts::Add(const std::string& service, std::string_view script) {
    Entry entry{service, ReadScriptSite(script)};
    auto at =
        std::upper_bound(entries_.begin(), entries_.end(), entry,
                         [](const Entry& a, const Entry& b) { return a.service < b.service; });
    entries_.insert(at, std::move(entry));
}

bool TServiceHosts::Has(const std::string& service) const {
    return Find(service) != nullptr;
}

std::string TServiceHosts::ServiceFor(const TOrigin& origin, const std::string& preferred) const {
    std::string first;
    for (const Entry& entry : entries_) {
        if (entry.site.formOrigin != origin) continue;
        if (SameName(entry.service, preferred)) return entry.service;
        if (first.empty()) first = entry.service;
    }
    return first;
}

std::string TServiceHosts::ActionOf(const std::string& service) const {
    const Entry* entry = Find(service);
    return entry && entry->site.formOrigin ? entry->site.formAction : std::string();
}

const TServiceHosts::Entry* TServiceHosts::Find(const std::string& service) const {
    for (const Entry& entry : entries_)
        if (entry.service == service) return &entry;
    return nullptr;
}

}  // namespace kf
