#pragma once

#include <string>
#include <vector>

namespace kf {

struct RequestParts {
    std::string method;
    std::string target;  // the path, or the whole address through a proxy
    std::string host;
    std::string proxyUserName;
    std::string proxyPassword;
    std::string userAgent;
};

// The request's lines without their CR LF, ending with the empty line.
std::vector<std::string> RequestLines(const RequestParts& parts);

}  // namespace kf
