#include "kf/web_origin.h"

#include <gtest/gtest.h>

namespace kf {
namespace {

TEST(WebOrigin, AsTheBrowserWritesIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://github.com/login", "https://github.com"},
        {"https://github.com", "https://github.com"},
        {"HTTPS://GitHub.COM/Login?x=1#y", "https://github.com"},
        {"https://github.com:443/", "https://github.com"},
        {"http://github.com:80/", "http://github.com"},
        {"https://github.com:80/", "https://github.com:80"},
        {"http://127.0.0.1:8787/login", "http://127.0.0.1:8787"},
        {"https://user:pw@github.com/", "https://github.com"},
        {"https://github.com@evil.test/", "https://evil.test"},
        {"https://github.com./", "https://github.com."},
        {"https://bücher.example/", "https://xn--bcher-kva.example"},
        {"https://xn--bcher-kva.example/", "https://xn--bcher-kva.example"},
        {"http://[::1]:8080/", "http://[::1]:8080"},
        {"ftp://github.com/", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"data:text/html,hi", ""},
        {"github.com/login", ""},
        {"https://", ""},
        {"https://exa mple.com/", ""},
        {"", ""},
    };
    for (const auto& [address, origin] : cases) EXPECT_EQ(WebOrigin(address), origin) << address;
}

TEST(WebOrigin, OnlyItsOwnFormIsAnOrigin) {
    EXPECT_TRUE(IsWebOrigin("https://github.com"));
    EXPECT_TRUE(IsWebOrigin("http://127.0.0.1:8787"));
    for (const char* text : {"https://github.com/", "https://GitHub.com", "https://github.com:443",
                             "https://a@github.com", "github.com", "", "null"})
        EXPECT_FALSE(IsWebOrigin(text)) << text;
}

}  // namespace
}  // namespace kf
