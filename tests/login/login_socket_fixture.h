#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "kf/login_gate.h"
#include "kf/login_message.h"
#include "kf/login_server.h"
#include "temp_dir.h"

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

    template <typename Result>
    Result Serve(std::future<Result> result) {
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return result.get();
    }

    template <typename Work>
    auto Serve(Work work) {
        return Serve(std::async(std::launch::async, std::move(work)));
    }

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
