#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kf/http.h"
#include "scripted_server.h"

namespace kf::test {

inline std::string UrlOf(const ScriptedServer& server, const std::string& path = "/") {
    return "http://127.0.0.1:" + std::to_string(server.port()) + path;
}

// A component ready to fetch, with a short time-out so that failing cases end quickly.
class HttpTest : public ::testing::Test {
  protected:
    HttpTest() {
        http.SetWinsockLoaded(true);
        http.SetTimeOut(2);
    }

    TagHTTP http;
};

}  // namespace kf::test
