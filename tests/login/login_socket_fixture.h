#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kf/login_gate.h"
#include "kf/login_message.h"
#include "kf/login_server.h"
#include "temp_dir.h"
#include "while_events_run.h"

namespace kf::test {

// The program's gate and socket in this process, with the account "octo" / "s3cret" for
// https://github.com once Begin is called. Blocking clients run on threads of their own
// while this thread runs the event loop that serves them.
class LoginSocketFixture : public ::testing::Test {
  protected:
    LoginSocketFixture() {
        gate_.SetListener([this](const TLoginEvent& event) { events_.push_back(event); });
    }

    void Begin() { gate_.Begin({"https://github.com"}, "octo", "s3cret"); }

    static std::string AskJson(const char* step, const char* origin = "https://github.com") {
        return LoginRequestJson(TLoginAsk{
            std::string(step) == "password" ? TLoginStep::Password : TLoginStep::UserName, origin});
    }

    TempDir dir_;
    TLoginGate gate_;
    TLoginServer server_{gate_};
    std::vector<TLoginEvent> events_;
};

}  // namespace kf::test
