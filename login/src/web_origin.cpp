#include "kf/web_origin.h"

#include <QUrl>

namespace kf {

std::string WebOrigin(std::string_view address) {
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
                   QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == "https" ? 443 : scheme == "http" ? 80 : 0;
    QString host = url.host(QUrl::FullyEncoded).toLower();
    if (!url.isValid() || defaultPort == 0 || host.isEmpty()) return {};
    if (host.contains(':')) host = '[' + host + ']';
    QString origin = scheme + "://" + host;
    if (url.port(defaultPort) != defaultPort) origin += ':' + QString::number(url.port());
    return origin.toStdString();
}

bool IsWebOrigin(std::string_view text) {
    return !text.empty() && WebOrigin(text) == text;
}

}  // namespace kf
