#include <random>

#include "http_fixture.h"

namespace kf::test {
namespace {

// Builds a reply from pieces that matter to the parser, mixed with random bytes.
std::string RandomReply(std::mt19937& rng) {
    static const std::vector<std::string> pieces = {
        "HTTP/1.1 200 OK\r\n",
        "HTTP/1.1 ",
        "Transfer-Encoding: chunked\r\n",
        "Content-Length: 5\r\n",
        "Content-Length: -3\r\n",
        "Content-Length: 1000000000000\r\n",
        "\r\n",
        "\n",
        "\r",
        std::string("\0\0", 2),
        "0\r\n",
        "1a\r\n",
        "FFFFFFFF\r\n",
        "3;x\r\n",
        " folded\r\n",
        "=?u?B?QUJD?=",
        "=?u?Q?=41",
        std::string(1100, 'L'),
    };
    std::string reply;
    int count = std::uniform_int_distribution<int>(0, 30)(rng);
    for (int i = 0; i < count; ++i) {
        if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
            int n = std::uniform_int_distribution<int>(1, 64)(rng);
            for (int k = 0; k < n; ++k) reply += static_cast<char>(rng() & 0xFF);
        } else {
            reply += pieces[rng() % pieces.size()];
        }
    }
    return reply;
}

TEST_F(HttpTest, HostileRepliesEndWithAStatusOrAnError) {
    std::mt19937 rng(20240517);
    http.SetMaxBodySize(1 << 20);
    for (int round = 0; round < 60; ++round) {
        std::string reply = RandomReply(rng);
        ScriptedServer server({Send(reply), CloseNow()});
        http.SetURL(UrlOf(server));
        try {
            http.Get();
        } catch (const ESocketError&) {
        } catch (const ETimedOutError&) {
            ADD_FAILURE() << "a closed connection must not wait: round " << round;
        }
        EXPECT_FALSE(http.SocketOpen());
        EXPECT_LE(http.Body().Size(), static_cast<std::int64_t>(reply.size()));
    }
}

}  // namespace
}  // namespace kf::test
