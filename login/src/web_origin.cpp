#include "kf/web_origin.h"

#include <QUrl>

namespace kf {
namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

int SchemePort(const std::string& scheme) {
    if (scheme == "http") return kHttpPort;
    if (scheme == "https") return kHttpsPort;
    return -1;
}

}  // namespace

bool TOrigin::IsPlainHttps() const {
    return scheme == "https" && port == kHttpsPort;
}

std::string TOrigin::Text() const {
    std::string text = scheme + "://";
    text += host.find(':') == std::string::npos ? host : "[" + host + "]";
    if (port != SchemePort(scheme) && port >= 0) text += ":" + std::to_string(port);
    return text;
}

std::optional<TOrigin> OriginOf(const QString& address) {
    const QUrl url(address.trimmed());
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    TOrigin origin;
    origin.scheme = url.scheme().toLower().toStdString();
    origin.host = url.host(QUrl::FullyEncoded).toLower().toStdString();
    if (origin.host.empty()) return std::nullopt;
    origin.port = url.port(SchemePort(origin.scheme));
    return origin;
}

std::string WebOrigin(std::string_view address) {
    const std::optional<TOrigin> origin =
        OriginOf(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
    if (!origin || SchemePort(origin->scheme) < 0) return {};
    return origin->Text();
}

bool IsWebOrigin(std::string_view text) {
    return !text.empty() && WebOrigin(text) == text;
}

}  // namespace kf
