#pragma once

#include <QCoreApplication>
#include <chrono>
#include <future>
#include <utility>

namespace kf::test {

// Runs blocking work, such as a client of the program's socket, on a thread of its own while
// this thread runs the event loop that serves it; the work's result.
template <typename Work>
auto WhileEventsRun(Work work) {
    auto result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
}

}  // namespace kf::test
