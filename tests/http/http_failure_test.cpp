/*
 * Failure tests for TagHTTP fetching from a ScriptedServer, which plays a list of steps (Send,
 * Pause, Hang, CloseNow, ResetNow). FailureOf runs Get and checks three things: the exception
 * class, that OnError saw exactly the thrown message, and that the socket is closed afterwards.
 * Timing checks use steady_clock with loose bounds to allow for scheduling slack. LimitTest runs a
 * table of oversized, endless or truncated responses against a 1000-byte body limit.
 */
#include <QTimer>
#include <chrono>

#include "http_fixture.h"

namespace kf::test {
namespace {

using Clock = std::chrono::steady_clock;

// Uses steady_clock, so changes to the wall clock cannot skew the measured time.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs Get and returns the exception's message, checking its class and that OnError saw it.
template <typename E>
std::string FailureOf(TagHTTP& http) {
    // Replaces any OnError handler already set on http for the rest of the test.
    std::vector<std::string> seen;
    http.OnError = [&](TagSocket&, std::string& message) { seen.push_back(message); };
    try {
        http.Get();
    } catch (const E& e) {
        // The handler must have run exactly once, with the same text the exception carries.
        EXPECT_EQ(seen, std::vector<std::string>{e.what()});
        EXPECT_FALSE(http.SocketOpen());
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other exception: " << e.what();
        // An empty return also makes the caller's comparison of the message fail.
        return {};
    }
    ADD_FAILURE() << "no exception";
    return {};
}

TEST_F(HttpTest, SilentServerTimesOutAfterTimeOut) {
    ScriptedServer server({Hang()});
    http.SetURL(UrlOf(server));
    http.SetTimeOut(1);
    auto start = Clock::now();
    EXPECT_EQ(FailureOf<ETimedOutError>(http), "Operation timed out");
    // With a 1-second timeout, anything from 0.8 s to under 4 s counts as timing out on time.
    EXPECT_GE(SecondsSince(start), 0.8);
    EXPECT_LT(SecondsSince(start), 4.0);
}

TEST_F(HttpTest, StalledBodyTimesOutAndKeepsWhatArrived) {
    // The headers promise 100 body bytes but only 10 arrive before the server goes silent.
    ScriptedServer server(
        {Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"), Hang()});
    http.SetURL(UrlOf(server));
    http.SetTimeOut(1);
    EXPECT_EQ(FailureOf<ETimedOutError>(http), "Operation timed out");
    EXPECT_EQ(http.Body().Text(), "0123456789");
    // The status line stays the first header even after the failure.
    EXPECT_EQ(http.Headers().front(), "HTTP/1.1 200 OK");
}

TEST_F(HttpTest, SlowButSteadyBodyDoesNotTimeOut) {
    // The countdown restarts on every arrival, so only silence counts.
    std::vector<Step> script = {Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n")};
    for (char c : std::string("abcd")) {
        // Four gaps of 300 ms take about 1.2 s in all, longer than the 1-second timeout, yet no
        // single gap reaches it.
        script.push_back(Pause(300));
        script.push_back(Send(std::string(1, c)));
    }
    ScriptedServer server(script);
    http.SetURL(UrlOf(server));
    http.SetTimeOut(1);
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(http.Body().Text(), "abcd");
}

TEST_F(HttpTest, CancelFromATimerEndsTheWait) {
    ScriptedServer server({Hang()});
    http.SetURL(UrlOf(server));
    // A 10-second timeout, so ending in under 5 s shows that Cancel ended the wait, not the
    // timeout.
    http.SetTimeOut(10);
    int cancels = 0;
    http.OnCancel = [&](TagSocket&) { ++cancels; };
    QTimer::singleShot(200, [&] { http.Cancel(); });
    auto start = Clock::now();
    EXPECT_EQ(FailureOf<ECanceledError>(http), "Operation has been canceled");
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(cancels, 1);
}

TEST_F(HttpTest, CancelFromProgressEndsTheBody) {
    ScriptedServer server({Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"), Hang()});
    http.SetURL(UrlOf(server));
    // The first progress report after "abc" arrives cancels the fetch.
    http.OnProgress = [&](TagSocket& s, int, int transferred) {
        if (transferred > 0) s.Cancel();
    };
    EXPECT_EQ(FailureOf<ECanceledError>(http), "Operation has been canceled");
}

TEST_F(HttpTest, UnknownHostIsNotFound) {
    // Names under .invalid never resolve.
    http.SetURL("http://kf-no-such-host.invalid/x");
    EXPECT_EQ(FailureOf<ESocketError>(http), "[11001] Host not found");
}

TEST_F(HttpTest, RefusedPortFailsAtOnce) {
    http.SetURL("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/");
    // Refusal must come well before the 10-second timeout.
    http.SetTimeOut(10);
    auto start = Clock::now();
    EXPECT_EQ(FailureOf<ESocketError>(http), "[10061] Connection refused");
    EXPECT_LT(SecondsSince(start), 5.0);
}

TEST_F(HttpTest, ResetIsReportedAndCloses) {
    // The reset comes after 2 of 100 body bytes, and OnClosing must run exactly once.
    ScriptedServer server(
        {Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab"), Pause(50), ResetNow()});
    http.SetURL(UrlOf(server));
    int closings = 0;
    http.OnClosing = [&](TagSocket&) { ++closings; };
    EXPECT_EQ(FailureOf<ESocketError>(http), "[10054] Connection reset by peer");
    EXPECT_EQ(closings, 1);
}

TEST_F(HttpTest, ErrorHandlerMayRewriteASocketErrorMessage) {
    http.SetURL("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/");
    // OnError runs before the throw, and the exception carries the message as the handler left it.
    http.OnError = [](TagSocket&, std::string& message) { message = "rewritten"; };
    try {
        http.Get();
        ADD_FAILURE();
    } catch (const ESocketError& e) {
        EXPECT_STREQ(e.what(), "rewritten");
    }
}

TEST_F(HttpTest, EmptyServerAndEmptyServiceAreRefused) {
    http.SetURL("http://");
    EXPECT_EQ(FailureOf<ESocketError>(http), "Server property is required");
    http.SetURL("http://127.0.0.1/");
    http.SetService("");
    EXPECT_EQ(FailureOf<ESocketError>(http), "Service name is required");
}

TEST_F(HttpTest, GetFromAHandlerDuringAFetchIsRefused) {
    // The server pauses 300 ms before answering, so the timer at 100 ms fires while the outer Get
    // is still waiting.
    ScriptedServer server({Pause(300), Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")});
    http.SetURL(UrlOf(server));
    std::string inner;
    std::vector<std::string> seen;
    http.OnError = [&](TagSocket&, std::string& message) { seen.push_back(message); };
    QTimer::singleShot(100, [&] {
        try {
            http.Get();
        } catch (const ESocketError& e) {
            inner = e.what();
        }
    });
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(inner, "[10037] Operation already in progress");
    // Only the nested call's refusal reaches OnError; the outer fetch still succeeds.
    EXPECT_EQ(seen, std::vector<std::string>{inner});
    EXPECT_EQ(http.Body().Text(), "ok");
}

TEST_F(HttpTest, FailedSetterInAHandlerKeepsTheCountdownRunning) {
    ScriptedServer server({Hang()});
    http.SetURL(UrlOf(server));
    http.SetTimeOut(1);
    // The setter throws inside the handler, yet the outer Get still times out instead of waiting
    // forever.
    QTimer::singleShot(100, [&] { EXPECT_THROW(http.SetURL("ftp://x/"), ESocketError); });
    EXPECT_THROW(http.Get(), ETimedOutError);
}

// name becomes the test's suffix through the lambda passed to INSTANTIATE_TEST_SUITE_P.
struct LimitCase {
    std::string name;
    std::vector<Step> script;
    std::string message;
};

class LimitTest : public HttpTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTest, EndsTheFetchWithAnError) {
    ScriptedServer server(GetParam().script);
    http.SetURL(UrlOf(server));
    http.SetMaxBodySize(1000);
    EXPECT_EQ(FailureOf<ESocketError>(http), GetParam().message);
    // Whatever the failure, the body never grows past the limit.
    EXPECT_LE(http.Body().Size(), 1000);
}

// The status line, count lines "X-H0: v" up to "X-H<count-1>: v", and the blank line that ends the
// headers.
std::string ManyHeaders(int count) {
    std::string text = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < count; ++i) text += "X-H" + std::to_string(i) + ": v\r\n";
    return text + "\r\n";
}

// The chunk size 320 is hexadecimal for 800, so two chunks give 1600 bytes, over 1000. Twenty-four
// hex F's do not fit in 64 bits. The endless status line never sends its CRLF.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitTest,
    ::testing::Values(
        LimitCase{"LengthPastTheLimit",
                  {Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nabc"), Hang()},
                  "Response body too large"},
        LimitCase{"UntilClosePastTheLimit",
                  {Send("HTTP/1.1 200 OK\r\n\r\n" + std::string(5000, 'x')), Hang()},
                  "Response body too large"},
        LimitCase{
            "ChunksPastTheLimit",
            {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n320\r\n" +
                  std::string(800, 'x') + "\r\n320\r\n" + std::string(800, 'y') + "\r\n0\r\n\r\n")},
            "Response body too large"},
        LimitCase{"HugeChunkSize",
                  {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                        "FFFFFFFFFFFFFFFFFFFFFFFF\r\nabc"),
                   Hang()},
                  "Response body too large"},
        LimitCase{"LongHeaderLine",
                  {Send("HTTP/1.1 200 OK\r\nX-Long: " + std::string(2000, 'a') + "\r\n\r\n")},
                  "Response line too long"},
        LimitCase{"EndlessHeaderLine",
                  {Send("HTTP/1.1 200 OK" + std::string(5000, ' ')), Hang()},
                  "Response line too long"},
        LimitCase{"TooManyHeaderLines", {Send(ManyHeaders(400))}, "Too many header lines"},
        LimitCase{"ShortBody",
                  {Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"), CloseNow()},
                  "Connection closed before the body was complete"},
        LimitCase{
            "ChunkedWithoutLastChunk",
            {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"), CloseNow()},
            "Connection closed before the body was complete"},
        LimitCase{
            "ChunkCutShort",
            {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc"), CloseNow()},
            "Connection closed before the body was complete"},
        LimitCase{"ClosedAfterTheStatusLine",
                  {Send("HTTP/1.1 200 OK\r\n"), CloseNow()},
                  "Connection closed before the body was complete"},
        LimitCase{"ClosedInsideTheStatusLine",
                  {Send("HTTP/1.1 20"), CloseNow()},
                  "Connection closed before the body was complete"},
        LimitCase{"ClosedInsideAHeaderLine",
                  {Send("HTTP/1.1 200 OK\r\nContent-Length: 5"), CloseNow()},
                  "Connection closed before the body was complete"},
        LimitCase{"ClosedBeforeTheBlankLine",
                  {Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n"), Pause(50), CloseNow()},
                  "Connection closed before the body was complete"},
        LimitCase{"ClosedInsideTheBlankLine",
                  {Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r"), CloseNow()},
                  "Connection closed before the body was complete"}),
    [](const auto& info) { return info.param.name; });

TEST_F(HttpTest, HugeLengthIsNoNumberAndReadsUntilClose) {
    // Lengths past 64 bits are no number: the body runs until the server closes.
    ScriptedServer server(
        {Send("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nab"), CloseNow()});
    // The two bytes that arrived before the close are the whole body.
    http.SetURL(UrlOf(server));
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(http.Body().Text(), "ab");
}

// A body of exactly 1000 bytes passes a limit of 1000, so the limit is inclusive.
TEST_F(HttpTest, BodyAtTheLimitIsAccepted) {
    ScriptedServer server(
        {Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'z'))});
    http.SetURL(UrlOf(server));
    http.SetMaxBodySize(1000);
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(http.Body().Size(), 1000);
}

}  // namespace
}  // namespace kf::test
