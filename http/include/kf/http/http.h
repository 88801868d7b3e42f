#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kf/http/errors.h"
#include "kf/http/socket.h"
#include "kf/stream.h"

namespace kf {

// One HTTP/1.1 GET over a plain TCP connection; the body stays in memory.
class TagHTTP : public TagSocket {
  public:
    static constexpr std::int64_t kDefaultMaxBodySize = std::int64_t{256} << 20;

    TagHTTP();

    // An absolute "http://" address; anything else raises ESocketError "Invalid URL".
    const std::string& URL() const { return url_; }
    void SetURL(const std::string& url);
    // "host:port" of an HTTP proxy; empty for a direct connection.
    const std::string& Proxy() const { return proxy_; }
    void SetProxy(const std::string& proxy);
    const std::string& ProxyUserName() const { return proxyUserName_; }
    void SetProxyUserName(const std::string& name) { proxyUserName_ = name; }
    const std::string& ProxyPassword() const { return proxyPassword_; }
    void SetProxyPassword(const std::string& password) { proxyPassword_ = password; }
    const std::string& UserAgent() const { return userAgent_; }
    void SetUserAgent(const std::string& agent) { userAgent_ = agent; }
    // A longer body fails with ESocketError instead of exhausting memory.
    std::int64_t MaxBodySize() const { return maxBodySize_; }
    void SetMaxBodySize(std::int64_t size) { maxBodySize_ = size; }

    // The request target: the part of URL from the first "/" after the host, or "/".
    const std::string& Path() const { return path_; }

    // Fetches URL; returns the status code, or -1 without a numeric status line.
    // Called again while it runs, it raises ESocketError "[10037] Operation already in progress".
    int Get();

    // Status line, header lines and the final empty line of the last response.
    const std::vector<std::string>& Headers() const { return headers_; }
    // Body of the last response, positioned at 0 after Get.
    TMemoryStream& Body() { return body_; }
    // A header's value: continuations joined, encoded words decoded; empty when absent.
    std::string GetHeaderValue(const std::string& name) const;

    std::function<void(TagSocket&)> OnSending;

  private:
    void SendRequest(const std::string& method);
    int ReadHeaders();
    void ReadResponseBody();
    void ReadChunks();
    void ReserveBody(std::int64_t size);

    std::string url_;
    std::string urlServer_;
    std::string path_ = "/";
    std::string proxy_;
    std::string proxyUserName_;
    std::string proxyPassword_;
    std::string userAgent_;
    std::int64_t maxBodySize_ = kDefaultMaxBodySize;
    std::vector<std::string> headers_;
    TMemoryStream body_;
    bool fetching_ = false;
};

}  // namespace kf
