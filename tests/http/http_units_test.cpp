#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>

#include "base64.h"
#include "error_codes.h"
#include "header_value.h"
#include "kf/http.h"
#include "request.h"
#include "text.h"

namespace kf {
namespace {

struct UrlCase {
    std::string url;
    std::string server;
    std::string path;
};

class UrlParsing : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlParsing, SplitsServerAndPath) {
    TagHTTP http;
    http.SetURL(GetParam().url);
    EXPECT_EQ(http.URL(), GetParam().url);
    EXPECT_EQ(http.Server(), GetParam().server);
    EXPECT_EQ(http.Path(), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Addresses, UrlParsing,
                         ::testing::Values(UrlCase{"http://example.com:8080/a/b?c=%20d",
                                                   "example.com:8080", "/a/b?c=%20d"},
                                           UrlCase{"HTTP://Example.COM", "Example.COM", "/"},
                                           UrlCase{"hTtP://host/", "host", "/"},
                                           UrlCase{"http://", "", "/"},
                                           UrlCase{"http://h/x/y/", "h", "/x/y/"}));

TEST(UrlParsing, OtherSchemesAndControlCharactersAreInvalid) {
    for (const char* url : {"ftp://example.com/", "https://example.com/", "http:/x", "", "htt",
                            "http://h/a\r\nX-Evil: 1", "http://h/\x7f"}) {
        TagHTTP http;
        std::string seen;
        http.OnError = [&](TagSocket&, std::string& message) { seen = message; };
        try {
            http.SetURL(url);
            ADD_FAILURE() << url;
        } catch (const ESocketError& e) {
            EXPECT_STREQ(e.what(), "Invalid URL");
        }
        EXPECT_EQ(seen, "Invalid URL");
        EXPECT_EQ(http.URL(), "");
    }
}

TEST(Proxy, NeedsAPortAndReplacesTheServer) {
    TagHTTP http;
    http.SetURL("http://example.com:8080/x");
    EXPECT_THROW(
        try { http.SetProxy("proxyhost"); } catch (const ESocketError& e) {
            EXPECT_STREQ(e.what(), "Proxy port is required");
            throw;
        },
        ESocketError);
    http.SetProxy("proxy:3128");
    EXPECT_EQ(http.Server(), "proxy:3128");
    http.SetURL("http://other.org/y");
    EXPECT_EQ(http.Server(), "proxy:3128");
    http.SetProxy("");
    EXPECT_EQ(http.Server(), "other.org");
}

TEST(RequestLines, HostLineCarriesThePortOfTheAddress) {
    TagHTTP http;
    http.SetURL("http://example.com:8080/index.html");
    auto lines = RequestLines({"GET", http.Path(), http.Server(), "", "", ""});
    std::vector<std::string> expected = {"GET /index.html HTTP/1.1", "Host: example.com:8080",
                                         "Accept: */*", "Connection: close", ""};
    EXPECT_EQ(lines, expected);
}

TEST(RequestLines, EmptyTargetIsSentAsSlash) {
    auto lines = RequestLines({"GET", "", "h", "", "", ""});
    EXPECT_EQ(lines.front(), "GET / HTTP/1.1");
}

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
    EXPECT_EQ(Base64Encode("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("a"), "YQ==");
    EXPECT_EQ(Base64Encode("ab"), "YWI=");
    EXPECT_EQ(Base64Encode("abc"), "YWJj");
    EXPECT_EQ(Base64Encode("\xff\xfe"), "//4=");
    EXPECT_EQ(Base64Decode("QWxhZGRpbjpvcGVuIHNlc2FtZQ=="), "Aladdin:open sesame");
    EXPECT_FALSE(Base64Decode("ab$d"));
    EXPECT_FALSE(Base64Decode("abcde"));
}

struct HeaderCase {
    std::vector<std::string> lines;
    std::string name;
    std::string value;
};

class HeaderValues : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderValues, AreFoundJoinedAndDecoded) {
    EXPECT_EQ(HeaderValue(GetParam().lines, GetParam().name), GetParam().value);
}

const std::string kLong(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, HeaderValues,
    ::testing::Values(
        HeaderCase{{"HTTP/1.1 200 OK", "content-LENGTH:   12  ", ""}, "Content-Length", "12"},
        HeaderCase{{"Content-Length:7"}, "Content-Length:", "7"},
        HeaderCase{{"X-A: 1", "X-A: 2"}, "x-a", "1"}, HeaderCase{{"X-Ab: 1", "X-A: 2"}, "X-A", "2"},
        HeaderCase{{"X-A: one", " two\t", "\tthree", "X-B: four"}, "X-A", "one two three"},
        HeaderCase{{"X-A: \x01value\x02"}, "X-A", "value"},
        HeaderCase{{"Server: x"}, "Missing", ""},
        HeaderCase{{"Subject: =?ISO-8859-1?Q?Caf=E9_au_lait?="}, "Subject", "Caf\xe9 au lait"},
        HeaderCase{{"Subject: =?utf-8?B?aGVsbG9fd29ybGQ=?= !"}, "Subject", "hello world !"},
        HeaderCase{{"Subject: =?a?q?x?= =?a?b?eQ==?= z"}, "Subject", "xy z"},
        HeaderCase{{"Subject: plain_text =?a?X?bad?= =?a?B?!!!?="},
                   "Subject",
                   "plain_text =?a?X?bad?= =?a?B?!!!?="},
        HeaderCase{{"Subject: =?a?Q?unterminated"}, "Subject", "=?a?Q?unterminated"},
        HeaderCase{{"Content-Type: =?a?Q?x_y?="}, "Content-Type", "=?a?Q?x_y?="},
        HeaderCase{{"X-UIDL: =?a?Q?x_y?="}, "X-UIDL", "=?a?Q?x_y?="},
        HeaderCase{{"X-Long: =?a?Q?x_y?=" + kLong}, "X-Long", "=?a?Q?x_y?=" + kLong}));

TEST(Text, NumbersAndTrim) {
    EXPECT_EQ(ParseInt32("42"), 42);
    EXPECT_EQ(ParseInt32("-7"), -7);
    EXPECT_EQ(ParseInt32("+7"), 7);
    EXPECT_FALSE(ParseInt32("4 2"));
    EXPECT_FALSE(ParseInt32("99999999999"));
    EXPECT_FALSE(ParseInt32(""));
    EXPECT_FALSE(ParseInt32("+-1"));
    EXPECT_EQ(ParseHex("1a"), 26);
    EXPECT_EQ(ParseHex("FFFFFFFFFFFFFFFFFFFFFF"), INT64_MAX);
    EXPECT_FALSE(ParseHex("1a;x=y"));
    EXPECT_FALSE(ParseHex(""));
    EXPECT_EQ(Trim(" \t\r\nab c\x01 "), "ab c");
}

TEST(ErrorTexts, CarryTheirCode) {
    EXPECT_EQ(SocketErrorText(10061), "[10061] Connection refused");
    EXPECT_EQ(SocketErrorText(11001), "[11001] Host not found");
    EXPECT_EQ(SocketErrorText(10013), "[10013] Permission denied.");
    EXPECT_EQ(SocketErrorText(57002), "Server property is required");
    EXPECT_EQ(SocketErrorText(57008), "You have to connect to the server first");
    EXPECT_EQ(SocketErrorText(12345), "Error #12345");
}

TEST(ErrorCodes, PosixErrorsMapToTheirSocketEquivalents) {
    EXPECT_EQ(SocketCodeOf(EWOULDBLOCK), 10035);
    EXPECT_EQ(SocketCodeOf(EINPROGRESS), 10035);
    EXPECT_EQ(SocketCodeOf(ECONNREFUSED), 10061);
    EXPECT_EQ(SocketCodeOf(ECONNRESET), 10054);
    EXPECT_EQ(SocketCodeOf(ETIMEDOUT), 10060);
    EXPECT_EQ(SocketCodeOf(ENETUNREACH), 10051);
    EXPECT_EQ(SocketCodeOf(EHOSTUNREACH), 10065);
    EXPECT_EQ(SocketCodeOf(EMFILE), 10024);
    EXPECT_EQ(LookupCodeOf(EAI_NONAME, 0), 11001);
    EXPECT_EQ(LookupCodeOf(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(LookupCodeOf(EAI_FAIL, 0), 11003);
}

TEST(Winsock, ReportsMissingLibraryAndFunctions) {
    TagWinsock missing("libkf-no-such-library.so");
    EXPECT_FALSE(missing.Loaded());
    try {
        missing.Function("recv");
        ADD_FAILURE();
    } catch (const EWinsockDLLError& e) {
        EXPECT_STREQ(e.what(), "Winsock is not loaded");
    }
    try {
        missing.Load();
        ADD_FAILURE();
    } catch (const EWinsockDLLError& e) {
        EXPECT_STREQ(e.what(), "Winsock not found");
    }
    EXPECT_FALSE(missing.Loaded());

    TagHTTP http;
    http.SetWinsockLoaded(true);
    try {
        TagWinsock::Instance().Function("kf_no_such_function");
        ADD_FAILURE();
    } catch (const EWinsockDLLError& e) {
        EXPECT_STREQ(e.what(), "Function kf_no_such_function not found");
    }
}

TEST(Winsock, EveryNewComponentUnloadsTheLibrary) {
    TagHTTP first;
    first.SetWinsockLoaded(true);
    EXPECT_TRUE(first.WinsockLoaded());
    TagHTTP second;
    EXPECT_FALSE(first.WinsockLoaded());
    second.SetURL("http://127.0.0.1:1/");
    try {
        second.Get();
        ADD_FAILURE();
    } catch (const EWinsockDLLError& e) {
        EXPECT_STREQ(e.what(), "Winsock is not loaded");
    }
}

TEST(TimeCounter, StartsAtTheTimeOutAndKeepsTimedOut) {
    TTimeCounter counter;
    EXPECT_EQ(counter.TimeOut(), 60);
    counter.SetTimeOut(5);
    counter.Start();
    EXPECT_EQ(counter.Remaining(), 5);
    EXPECT_TRUE(counter.Running());
    counter.SetTimedOut(true);
    counter.Start();
    EXPECT_TRUE(counter.TimedOut());
    counter.Stop();
    EXPECT_FALSE(counter.Running());
}

TEST(Component, DefaultsAfterConstruction) {
    TagHTTP http;
    EXPECT_EQ(http.DefaultPort(), 80);
    EXPECT_EQ(http.Service(), "http");
    EXPECT_EQ(http.TimeOut(), 60);
    EXPECT_EQ(http.MaxBodySize(), 256 << 20);
    EXPECT_FALSE(http.SocketOpen());
    http.Close();
    http.Close();
}

}  // namespace
}  // namespace kf
