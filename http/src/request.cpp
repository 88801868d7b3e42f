/*
 * Builds an HTTP/1.1 request as lines without CR LF: an empty target becomes "/", Basic proxy
 * credentials appear only with a user name, and the empty last line ends the header block.
 */
#include "request.h"

#include "base64.h"

namespace kf {

std::vector<std::string> RequestLines(const RequestParts& parts) {
    std::vector<std::string> lines;
    std::string target = parts.target.empty() ? "/" : parts.target;
    lines.push_back(parts.method + " " + target + " HTTP/1.1");
    lines.push_back("Host: " + parts.host);
    if (!parts.proxyUserName.empty()) {
        lines.push_back("Proxy-Authorization: Basic " +
                        Base64Encode(parts.proxyUserName + ":" + parts.proxyPassword));
    }
    lines.push_back("Accept: */*");
    if (!parts.userAgent.empty()) lines.push_back("User-Agent: " + parts.userAgent);
    lines.push_back("Connection: close");
    lines.push_back("");
    return lines;
}

}  // namespace kf
