#include <QTimer>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "http_fixture.h"

namespace kf::test {
namespace {

const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyz";

// Bytes from..to of a body whose every eighth byte starts its offset in digits, so a piece
// out of place or missing shows.
std::string Numbered(std::size_t from, std::size_t to) {
    std::string all;
    for (std::size_t at = from / 8 * 8; all.size() < to - from / 8 * 8; at += 8) {
        std::string word = std::to_string(at);
        word.resize(8, '.');
        all += word;
    }
    return all.substr(from % 8, to - from);
}

TEST_F(HttpTest, SendsExactlyTheFiveRequestLines) {
    ScriptedServer server({Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")});
    http.SetURL(UrlOf(server, "/dir/file.txt?a=1&b=%20"));
    EXPECT_EQ(http.Get(), 200);
    std::string host = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(server.request(), "GET /dir/file.txt?a=1&b=%20 HTTP/1.1\r\nHost: " + host +
                                    "\r\nAccept: */*\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(http.Body().Text(), "ok");
    EXPECT_EQ(http.Port(), server.port());
}

TEST_F(HttpTest, HostNamesAreLookedUp) {
    ScriptedServer server({Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")});
    std::string host = "localhost:" + std::to_string(server.port());
    http.SetURL("http://" + host + "/n");
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(server.request(),
              "GET /n HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\nConnection: close\r\n\r\n");
}

struct RequestCase {
    std::string name;
    std::string path;       // appended to the server's address; "" for no path
    std::string proxyHost;  // when set, the server acts as the proxy for this host
    std::string user, password, agent;
    std::string expected;  // with {host} for the server's host and port
};

class RequestLinesTest : public HttpTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestLinesTest, GoOutByteForByte) {
    const RequestCase& c = GetParam();
    ScriptedServer server({Send("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n")});
    std::string host = "127.0.0.1:" + std::to_string(server.port());
    if (c.proxyHost.empty()) {
        http.SetURL(UrlOf(server, c.path));
    } else {
        http.SetProxy(host);
        http.SetURL("http://" + c.proxyHost + c.path);
    }
    http.SetProxyUserName(c.user);
    http.SetProxyPassword(c.password);
    http.SetUserAgent(c.agent);
    EXPECT_EQ(http.Get(), 204);
    std::string expected = c.expected;
    if (auto at = expected.find("{host}"); at != std::string::npos) expected.replace(at, 6, host);
    EXPECT_EQ(server.request(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestLinesTest,
    ::testing::Values(
        RequestCase{"NoPath", "", "", "", "", "",
                    "GET / HTTP/1.1\r\nHost: {host}\r\nAccept: */*\r\nConnection: close\r\n\r\n"},
        RequestCase{"UserAgent", "/x", "", "", "", "Keyfarer/1.0",
                    "GET /x HTTP/1.1\r\nHost: {host}\r\nAccept: */*\r\n"
                    "User-Agent: Keyfarer/1.0\r\nConnection: close\r\n\r\n"},
        RequestCase{"Proxy", "/p?q", "example.com:8080", "", "", "",
                    "GET http://example.com:8080/p?q HTTP/1.1\r\nHost: example.com:8080\r\n"
                    "Accept: */*\r\nConnection: close\r\n\r\n"},
        RequestCase{"ProxyCredentials", "", "example.com", "Aladdin", "open sesame", "agent",
                    "GET http://example.com HTTP/1.1\r\nHost: example.com\r\n"
                    "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
                    "Accept: */*\r\nUser-Agent: agent\r\nConnection: close\r\n\r\n"}),
    [](const auto& info) { return info.param.name; });

struct ResponseCase {
    std::string name;
    std::vector<Step> script;
    int status;
    std::string body;
};

class ResponseTest : public HttpTest, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(ResponseTest, YieldsStatusAndBody) {
    ScriptedServer server(GetParam().script);
    http.SetURL(UrlOf(server, "/f"));
    EXPECT_EQ(http.Get(), GetParam().status);
    EXPECT_EQ(http.Body().Text(), GetParam().body);
    EXPECT_EQ(http.Body().Position(), 0);
    EXPECT_FALSE(http.SocketOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseTest,
    ::testing::Values(
        ResponseCase{"ContentLength",
                     {Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")},
                     200,
                     "hello"},
        ResponseCase{"NotFoundWithPage",
                     {Send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nno such x")},
                     404,
                     "no such x"},
        ResponseCase{"Chunked",
                     {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1a\r\n" +
                           kAlphabet + "\r\n0\r\n\r\n")},
                     200,
                     kAlphabet},
        ResponseCase{"ChunkedInPiecesWithPauses",
                     {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: Gzip, CHUNKED\r\n\r\n"),
                      Pause(50), Send("3\r\nabc\r"), Pause(50), Send("\nA  \r\n0123456"), Pause(50),
                      Send("789\r\n0\r\n\r\n")},
                     200,
                     "abc0123456789"},
        ResponseCase{"ChunkSizeWithExtensionEndsTheBody",
                     {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n"
                           "1a;name=value\r\n" +
                           kAlphabet + "\r\n0\r\n\r\n")},
                     200,
                     "ab"},
        ResponseCase{"ChunkSizeWithLeadingBlankEndsTheBody",
                     {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n 2\r\nab\r\n"
                           "0\r\n\r\n")},
                     200,
                     ""},
        ResponseCase{"UntilClose",
                     {Send("HTTP/1.1 200 OK\r\nServer: t\r\n\r\nfirst "), Pause(100),
                      Send("second"), Pause(100), CloseNow()},
                     200,
                     "first second"},
        ResponseCase{"LowerCaseLengthWithBlanks",
                     {Send("HTTP/1.1 200 OK\r\ncontent-length:     3\r\n\r\nabcdef")},
                     200,
                     "abc"},
        ResponseCase{"LengthWithoutBlank",
                     {Send("HTTP/1.1 200 OK\r\nCONTENT-LENGTH:4\r\n\r\nabcdef")},
                     200,
                     "abcd"},
        ResponseCase{"EmptyBodyOnAnOpenConnection",
                     {Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), Hang()},
                     200,
                     ""},
        ResponseCase{"HeadersByteByByte",
                     {Send("HTTP/1.1 2"), Pause(30), Send("01 Created\r"), Pause(30),
                      Send("\nContent-Length: 1\r\n"), Pause(30), Send("\r\nZ")},
                     201,
                     "Z"},
        ResponseCase{
            "BareLineFeeds", {Send("HTTP/1.0 200 OK\nContent-Length: 2\n\nhi")}, 200, "hi"},
        ResponseCase{
            "StatusWithoutNumber", {Send("HTTP/1.1 OK\r\nContent-Length: 1\r\n\r\nx")}, -1, "x"},
        ResponseCase{"StatusWithoutSpace", {Send("HTTP/1.1\r\n\r\nrest")}, -1, "rest"},
        ResponseCase{"NothingAtAll", {CloseNow()}, -1, ""},
        ResponseCase{
            "BodyOfManyReads",
            {Send("HTTP/1.1 200 OK\r\nContent-Length: 700000\r\n\r\n" + Numbered(0, 300000)),
             Pause(50), Send(Numbered(300000, 700000))},
            200,
            Numbered(0, 700000)},
        ResponseCase{"UntilCloseOfManyReads",
                     {Send("HTTP/1.1 200 OK\r\n\r\n" + Numbered(0, 400000)), Pause(50),
                      Send(Numbered(400000, 900000)), CloseNow()},
                     200,
                     Numbered(0, 900000)},
        ResponseCase{
            "LargeLengthBody",
            {Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(60000, 'a')),
             Pause(50), Send(std::string(40000, 'b'))},
            200,
            std::string(60000, 'a') + std::string(40000, 'b')}),
    [](const auto& info) { return info.param.name; });

TEST_F(HttpTest, KeepsHeadersAndDecodesTheirValues) {
    ScriptedServer server(
        {Send("HTTP/1.1 200 OK\r\nX-Note: =?utf-8?Q?a_b?=\r\n continued\r\n"
              "Content-Length: 0\r\n\r\n")});
    http.SetURL(UrlOf(server));
    EXPECT_EQ(http.Get(), 200);
    std::vector<std::string> expected = {"HTTP/1.1 200 OK", "X-Note: =?utf-8?Q?a_b?=", " continued",
                                         "Content-Length: 0", ""};
    EXPECT_EQ(http.Headers(), expected);
    EXPECT_EQ(http.GetHeaderValue("x-note"), "a b continued");
}

TEST_F(HttpTest, EventsFireInOrderWithProgress) {
    std::string body(20000, 'q');
    ScriptedServer server(
        {Send("HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n" + body.substr(0, 5000)), Pause(50),
         Send(body.substr(5000))});
    http.SetURL(UrlOf(server));
    std::vector<std::string> events;
    std::vector<std::pair<int, int>> progress;
    http.OnOpen = [&](TagSocket&) { events.push_back("open"); };
    http.OnSending = [&](TagSocket&) { events.push_back("sending"); };
    http.OnProgress = [&](TagSocket&, int perc, int transferred) {
        progress.emplace_back(perc, transferred);
    };
    http.OnClosing = [&](TagSocket&) { events.push_back("closing"); };
    http.OnClosed = [&](TagSocket&) { events.push_back("closed"); };
    http.OnError = [&](TagSocket&, std::string&) { events.push_back("error"); };
    EXPECT_EQ(http.Get(), 200);
    std::vector<std::string> expected = {"open", "sending", "closed", "closing", "closed"};
    EXPECT_EQ(events, expected);
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), std::make_pair(0, 0));
    EXPECT_EQ(progress.back(), std::make_pair(100, 20000));
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i].first, progress[i - 1].first);
        EXPECT_GE(progress[i].second, progress[i - 1].second);
    }
}

TEST_F(HttpTest, ProgressWithoutLengthIsMinusOne) {
    ScriptedServer server({Send("HTTP/1.1 200 OK\r\n\r\nabc"), CloseNow()});
    http.SetURL(UrlOf(server));
    std::vector<int> percs;
    http.OnProgress = [&](TagSocket&, int perc, int) { percs.push_back(perc); };
    http.Get();
    ASSERT_GE(percs.size(), 2u);
    EXPECT_EQ(percs.front(), 0);
    EXPECT_EQ(percs.back(), -1);
}

struct PortCase {
    std::string name;
    std::string portText;  // {port} stands for the server's port
    std::string service;
    bool useDefaultPort;
};

class PortChoice : public HttpTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortChoice, ComesFromTheAddressOrFallsBack) {
    ScriptedServer server({Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")});
    std::string port = std::to_string(server.port());
    std::string text = GetParam().portText;
    if (auto at = text.find("{port}"); at != std::string::npos) text.replace(at, 6, port);
    if (auto at = text.find("{high}"); at != std::string::npos) {
        text.replace(at, 6, std::to_string(65536 + server.port()));
    }
    http.SetService(GetParam().service);
    http.SetDefaultPort(GetParam().useDefaultPort ? server.port() : 1);
    http.SetURL("http://127.0.0.1" + text + "/");
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(http.Port(), server.port());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortChoice,
    ::testing::Values(PortCase{"Explicit", ":{port}", "http", false},
                      PortCase{"LowSixteenBits", ":{high}", "http", false},
                      PortCase{"NotANumberUnknownService", ":abc", "kf-no-such-service", true},
                      PortCase{"ZeroUnknownService", ":0", "kf-no-such-service", true},
                      PortCase{"NoPortUnknownService", "", "kf-no-such-service", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(HttpTest, Port8080ComesFromTheAddressOrFromTheServiceLookup) {
    std::unique_ptr<ScriptedServer> server;
    try {
        server = std::make_unique<ScriptedServer>(
            std::vector<Step>{Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")}, 8080);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "port 8080 is taken";
    }
    http.SetDefaultPort(1);
    http.SetURL("http://127.0.0.1:8080/x");
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(http.Port(), 8080);
    EXPECT_EQ(server->request(),
              "GET /x HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nAccept: */*\r\n"
              "Connection: close\r\n\r\n");
    // "http-alt" is the service name of port 8080 over tcp.
    http.SetURL("http://127.0.0.1/y");
    http.SetService("http-alt");
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(http.Port(), 8080);
}

TEST_F(HttpTest, ComponentIsReusableAndGetClearsTheLastResponse) {
    ScriptedServer server({Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc")});
    http.SetURL(UrlOf(server));
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(http.Body().Text(), "abc");
    http.SetURL("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/");
    EXPECT_THROW(http.Get(), ESocketError);
    EXPECT_EQ(http.Body().Text(), "");
    EXPECT_TRUE(http.Headers().empty());
    http.SetURL(UrlOf(server));
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(http.Body().Text(), "abc");
}

TEST_F(HttpTest, TimersKeepFiringWhileGetWaits) {
    ScriptedServer server({Pause(1000), Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")});
    http.SetURL(UrlOf(server));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    EXPECT_EQ(http.Get(), 200);
    EXPECT_GE(ticks, 3);
}

}  // namespace
}  // namespace kf::test
