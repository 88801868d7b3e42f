#include <gtest/gtest.h>

#include "kf/http.h"

namespace kf {
namespace {

TEST(NoApplication, GetFailsAtStartUpInsteadOfWaitingForever) {
    TagHTTP http;
    http.SetWinsockLoaded(true);
    http.SetURL("http://127.0.0.1:1/");
    try {
        http.Get();
        ADD_FAILURE();
    } catch (const ESocketError& e) {
        EXPECT_STREQ(e.what(), "Invalid Winsock version");
    }
}

}  // namespace
}  // namespace kf
