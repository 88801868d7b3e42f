#include "kf/web_origin.h"

#include <gtest/gtest.h>

#include <QString>
#include <optional>

namespace kf {

void PrintTo(const TOrigin& o, std::ostream* os) {
    *os << o.scheme << "://" << o.host << ":" << o.port;
}

namespace {

TEST(OriginOfTest, SchemeHostAndPortOfAnAddress) {
    struct Case {
        const char* address;  // UTF-8
        std::optional<TOrigin> origin;
        const char* text;
    };
    const Case cases[] = {
        {"https://www.GitHub.com/login", TOrigin{"https", "www.github.com", 443},
         "https://www.github.com"},
        {"HTTPS://github.com:443/x", TOrigin{"https", "github.com", 443}, "https://github.com"},
        {"https://www.github.com:8443/x", TOrigin{"https", "www.github.com", 8443},
         "https://www.github.com:8443"},
        {"http://127.0.0.1:8787/login", TOrigin{"http", "127.0.0.1", 8787},
         "http://127.0.0.1:8787"},
        {"http://github/", TOrigin{"http", "github", 80}, "http://github"},
        {"  https://a.example/  ", TOrigin{"https", "a.example", 443}, "https://a.example"},
        {"android://key@com.example.app/", TOrigin{"android", "com.example.app", -1},
         "android://com.example.app"},
        {"https://b\u00FCcher.example/", TOrigin{"https", "xn--bcher-kva.example", 443},
         "https://xn--bcher-kva.example"},
        {"https://user:pw@c.example:8443/x?y#z", TOrigin{"https", "c.example", 8443},
         "https://c.example:8443"},
        {"https://[::1]:8443/", TOrigin{"https", "::1", 8443}, "https://[::1]:8443"},
        {"github.com/login", std::nullopt, ""},
        {"/only/a/path", std::nullopt, ""},
        {"https://", std::nullopt, ""},
        {"https://x.example:99999/", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<TOrigin> origin = OriginOf(QString::fromUtf8(c.address));
        EXPECT_EQ(origin, c.origin);
        if (origin) {
            EXPECT_EQ(origin->Text(), c.text);
        }
    }
    EXPECT_TRUE(OriginOf("https://a.example:443/")->IsPlainHttps());
    for (const char* other : {"http://a.example/", "https://a.example:8443/", "ftp://a.example/"})
        EXPECT_FALSE(OriginOf(other)->IsPlainHttps()) << other;
}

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
