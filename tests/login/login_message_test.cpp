#include "kf/login_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kf/login_errors.h"
#include "kf/login_frame.h"

namespace kf {
namespace {

std::string Header(std::uint32_t length) {
    std::string header(4, '\0');
    std::memcpy(header.data(), &length, 4);
    return header;
}

TEST(LoginFrame, LengthInTheMachinesOrderThenTheMessage) {
    EXPECT_EQ(LoginFrame("{}"), Header(2) + "{}");
    EXPECT_EQ(LoginFrame(std::string(kMaxLoginMessage, 'x')).size(), 4 + kMaxLoginMessage);
    EXPECT_THROW(LoginFrame(std::string(kMaxLoginMessage + 1, 'x')), ELoginFrameTooLong);
}

TEST(LoginFrame, ReaderTakesTheMessageInAnyPieces) {
    const std::string frame = LoginFrame(R"({"type":"ask"})") + "trailing bytes";
    for (std::size_t piece : {1u, 3u, 5u, 100u}) {
        TLoginFrameReader reader;
        bool whole = false;
        for (std::size_t at = 0; at < frame.size() && !whole; at += piece)
            whole = reader.Feed(std::string_view(frame).substr(at, piece));
        EXPECT_TRUE(whole) << piece;
        EXPECT_EQ(reader.Message(), R"({"type":"ask"})");
    }
}

TEST(LoginFrame, ReaderRefusesALengthBeyondTheLimitAtOnce) {
    for (std::uint32_t length : {std::uint32_t{kMaxLoginMessage + 1}, 0x7fffffffu, 0xffffffffu}) {
        TLoginFrameReader reader;
        EXPECT_FALSE(reader.Feed(Header(length).substr(0, 3)));
        EXPECT_THROW(reader.Feed(Header(length).substr(3)), ELoginFrameTooLong) << length;
    }
}

TEST(LoginFrame, CutMessageIsAFault) {
    TLoginFrameReader reader;
    EXPECT_FALSE(reader.Started());
    EXPECT_FALSE(reader.Feed(Header(10) + "abc"));
    EXPECT_TRUE(reader.Started());
    EXPECT_THROW(reader.Message(), ELoginFrameCut);
    TLoginFrameReader empty;
    EXPECT_TRUE(empty.Feed(Header(0)));
    EXPECT_EQ(empty.Message(), "");
}

TEST(LoginMessage, ReadsAsksAndReports) {
    const TLoginRequest ask =
        ParseLoginRequest(R"({"type":"ask","step":"password","origin":"https://github.com"})");
    ASSERT_TRUE(std::holds_alternative<TLoginAsk>(ask));
    EXPECT_EQ(std::get<TLoginAsk>(ask).step, TLoginStep::Password);
    EXPECT_EQ(std::get<TLoginAsk>(ask).origin, "https://github.com");
    const TLoginRequest report = ParseLoginRequest(
        R"({"origin":"https://a.test","message":"Fill in this field.","event":"invalid","type":"report"})");
    ASSERT_TRUE(std::holds_alternative<TLoginReport>(report));
    EXPECT_EQ(std::get<TLoginReport>(report).seen, TLoginSeen::Invalid);
    EXPECT_EQ(std::get<TLoginReport>(report).message, "Fill in this field.");
}

TEST(LoginMessage, WrittenMessagesReadBack) {
    const TLoginRequest requests[] = {
        TLoginAsk{TLoginStep::UserName, "https://github.com"},
        TLoginReport{TLoginSeen::ShownAgain, "http://127.0.0.1:1", ""},
        TLoginReport{TLoginSeen::NoForm, "https://a.test", "\"quoted\"\n\\ \u00e9"},
        TLoginHello{},
    };
    for (const TLoginRequest& request : requests) {
        const TLoginRequest back = ParseLoginRequest(LoginRequestJson(request));
        EXPECT_EQ(LoginRequestJson(back), LoginRequestJson(request));
    }
    const TLoginFill fill{TLoginStep::Password, "p\"w\\\u20ac\x01"};
    const TLoginFill read = ParseLoginFill(LoginFillJson(fill));
    EXPECT_EQ(read.step, fill.step);
    EXPECT_EQ(read.value, fill.value);
}

TEST(LoginMessage, RefusesAnythingElse) {
    struct Case {
        const char* json;
        const char* fault;
    };
    const Case cases[] = {
        {"", "json"},
        {"not json", "json"},
        {"[1,2]", "json"},
        {"\"ask\"", "json"},
        {R"({"type":"ask","step":"password","origin":"x")", "json"},
        {"{\"type\":\"ask\",\"step\":\"password\",\"origin\":\"\xff\xfe\"}", "json"},
        {R"({"step":"password","origin":"x"})", "type"},
        {R"({"type":1,"step":"password","origin":"x"})", "type"},
        {R"({"type":"list","step":"password","origin":"x"})", "type"},
        {R"({"type":"fill","step":"password","value":"x"})", "type"},
        {R"({"type":"ASK","step":"password","origin":"x"})", "type"},
        {R"({"type":"ask","step":"pin","origin":"x"})", "field"},
        {R"({"type":"ask","step":"password"})", "field"},
        {R"({"type":"ask","step":"password","origin":1})", "field"},
        {R"({"type":"ask","step":"password","origin":["x"]})", "field"},
        {R"({"type":"ask","step":"password","origin":"x","all":"1"})", "field"},
        {R"({"type":"report","event":"done","origin":"x","message":""})", "field"},
        {R"({"type":"report","event":"invalid","origin":"x"})", "field"},
        {R"({"type":"hello","origin":"x"})", "field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            ParseLoginRequest(c.json);
            ADD_FAILURE() << "read";
        } catch (const ELoginNotJson&) {
            EXPECT_STREQ(c.fault, "json");
        } catch (const ELoginUnknownType&) {
            EXPECT_STREQ(c.fault, "type");
        } catch (const ELoginBadField&) {
            EXPECT_STREQ(c.fault, "field");
        }
    }
    EXPECT_THROW(ParseLoginFill(R"({"type":"ask","step":"password","origin":"x"})"),
                 ELoginUnknownType);
    EXPECT_THROW(ParseLoginFill(R"({"type":"fill","step":"password"})"), ELoginBadField);
}

// The texts of the faults quote nothing of the message: they reach the browser's log.
TEST(LoginMessage, FaultsQuoteNothing) {
    for (const char* json : {"secret-1", R"({"type":"secret-1"})",
                             R"({"type":"ask","step":"secret-1","origin":"x"})"}) {
        try {
            ParseLoginRequest(json);
        } catch (const ELoginMessage& e) {
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kf
