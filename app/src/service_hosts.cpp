#include "kf/service_hosts.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "kf/account_table.h"
#include "kf/plain_files.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

// Scripts are a few lines of HTML; anything far larger is no script.
constexpr std::size_t kMaxScriptSize = 1 << 20;

// Hosts as compared: "www.github.com" and "github.com" are one site.
std::string ComparableHost(std::string host) {
    if (host.starts_with("www.")) host.erase(0, 4);
    return host;
}

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return QChar::toLower(static_cast<unsigned char>(x)) ==
               QChar::toLower(static_cast<unsigned char>(y));
    });
}

std::string ReadScript(const std::string& file) {
    try {
        return ReadRegularFile(file, kMaxScriptSize);
    } catch (const Exception&) {
        return {};
    }
}

}  // namespace

std::string HostOf(const QString& address) {
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    return url.host(QUrl::FullyEncoded).toLower().toStdString();
}

std::string FormAction(std::string_view script) {
    static const QRegularExpression action(
        R"re(<form\b[^>]*?\saction\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re",
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = action.match(FromWindows1252(script));
    if (!match.hasMatch()) return {};
    for (int group = 1; group <= 3; ++group)
        if (match.capturedStart(group) >= 0) return ToWindows1252(match.captured(group).trimmed());
    return {};
}

TServiceHosts TServiceHosts::Read(const std::vector<std::string>& serviceFiles) {
    TServiceHosts hosts;
    for (const std::string& file : serviceFiles) {
        if (const std::optional<std::string> service = ServiceOfScript(file))
            hosts.Add(*service, ReadScript(file));
    }
    return hosts;
}

void TServiceHosts::Add(const std::string& service, std::string_view script) {
    std::string action = FormAction(script);
    std::string host = ComparableHost(HostOf(FromWindows1252(action)));
    if (host.empty()) action.clear();
    Entry entry{service, std::move(action), std::move(host)};
    auto at =
        std::upper_bound(entries_.begin(), entries_.end(), entry,
                         [](const Entry& a, const Entry& b) { return a.service < b.service; });
    entries_.insert(at, std::move(entry));
}

std::string TServiceHosts::ServiceFor(const std::string& host, const std::string& preferred) const {
    const std::string wanted = ComparableHost(host);
    if (wanted.empty()) return {};
    std::string first;
    for (const Entry& entry : entries_) {
        if (entry.host != wanted) continue;
        if (SameName(entry.service, preferred)) return entry.service;
        if (first.empty()) first = entry.service;
    }
    return first;
}

std::string TServiceHosts::ActionOf(const std::string& service) const {
    for (const Entry& entry : entries_)
        if (entry.service == service) return entry.action;
    return {};
}

}  // namespace kf
