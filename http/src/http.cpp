#include "kf/http/http.h"

#include "header_value.h"
#include "request.h"
#include "text.h"
#include "url.h"

namespace kf {
namespace {

// Replies with more lines than this are not answers to a GET of ours.
constexpr std::size_t kMaxHeaderLines = 300;
constexpr std::uint16_t kInProgress = 10037;

int StatusCodeOf(const std::vector<std::string>& headers) {
    if (headers.empty()) return -1;
    const std::string& line = headers.front();
    std::size_t space = line.find(' ');
    if (space == std::string::npos) return -1;
    std::string rest = Trim(std::string_view(line).substr(space + 1));
    std::string word = Trim(std::string_view(rest).substr(0, rest.find(' ')));
    return ParseInt32(word).value_or(-1);
}

}  // namespace

TagHTTP::TagHTTP() {
    SetDefaultPort(80);
    SetService("http");
}

void TagHTTP::SetURL(const std::string& url) {
    auto parsed = ParseUrl(url);
    if (!parsed) ThrowSocketError(kMsgInvalidUrl);
    url_ = url;
    urlServer_ = parsed->server;
    path_ = parsed->path;
    SetServer(proxy_.empty() ? urlServer_ : proxy_);
}

void TagHTTP::SetProxy(const std::string& proxy) {
    if (!proxy.empty() && proxy.find(':') == std::string::npos) {
        ThrowSocketError(kMsgProxyPortRequired);
    }
    proxy_ = proxy;
    SetServer(proxy_.empty() ? urlServer_ : proxy_);
}

std::string TagHTTP::GetHeaderValue(const std::string& name) const {
    return HeaderValue(headers_, name);
}

int TagHTTP::Get() {
    // A handler run during a wait must not start a second fetch over the running one's state.
    if (fetching_) ThrowSocketError(kInProgress);
    fetching_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{fetching_};
    headers_.clear();
    body_.Clear();
    ResetState();
    Open();
    int status = -1;
    try {
        Connect();
        SendRequest("GET");
        status = ReadHeaders();
        ReadResponseBody();
    } catch (...) {
        Close();
        throw;
    }
    Close();
    return status;
}

void TagHTTP::SendRequest(const std::string& method) {
    if (OnSending) OnSending(*this);
    RequestParts parts{method,         proxy_.empty() ? path_ : url_,
                       urlServer_,     proxyUserName_,
                       proxyPassword_, userAgent_};
    for (const std::string& line : RequestLines(parts)) SendLine(line);
}

int TagHTTP::ReadHeaders() {
    headers_.clear();
    for (bool first = true;; first = false) {
        ProcessMessages();
        if (first && PeerClosed()) break;
        std::string line = ReadLine();
        if (!LastLineComplete()) {
            // Closed before a reply began: no status line. Closed inside the headers: the
            // reply is cut short, as a short body is.
            if (first && !LastLineStarted()) break;
            RaiseSocketError(kMsgBodyIncomplete);
        }
        if (headers_.size() >= kMaxHeaderLines) RaiseSocketError(kMsgTooManyHeaders);
        headers_.push_back(line);
        if (line.empty()) break;
    }
    return StatusCodeOf(headers_);
}

void TagHTTP::ReadResponseBody() {
    body_.Clear();
    if (LowerCase(GetHeaderValue("Transfer-Encoding")).find("chunked") != std::string::npos) {
        ReadChunks();
    } else {
        std::int64_t length = ParseInt64(GetHeaderValue("Content-Length")).value_or(-1);
        bool small = static_cast<std::int64_t>(body_.Bytes().capacity()) < length;
        if (small && length <= maxBodySize_) ReserveBody(length);
        ReadBody(body_, length, maxBodySize_);
    }
    body_.SetPosition(0);
}

void TagHTTP::ReserveBody(std::int64_t size) {
    // Growing block by block would copy a large body several times over.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    body_ = TMemoryStream(std::move(bytes));
}

void TagHTTP::ReadChunks() {
    std::int64_t size = 0;
    do {
        std::string line = ReadLine();
        if (line.empty()) line = ReadLine();  // the line end after a chunk's data
        if (line.empty() && !LastLineComplete()) RaiseSocketError(kMsgBodyIncomplete);
        // A size line with extensions is no number and ends the body.
        std::string text = Trim(std::string(1, '$').append(UpperCase(line)));
        size = ParseHex(std::string_view(text).substr(1)).value_or(-1);
        if (size > 0) ReadBody(body_, size, maxBodySize_);
    } while (size > 0);
}

}  // namespace kf
