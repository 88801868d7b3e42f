#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "event_window.h"

namespace kf {

class TagWinsock;

// A pending lookup: the worker posts its result to the receiver unless it was canceled.
struct LookupTicket {
    std::mutex mutex;
    EventWindow* receiver = nullptr;
};

using LookupHandle = std::shared_ptr<LookupTicket>;

// Runs the lookup on a thread of its own so that the event loop keeps running.
// Returns the platform error code when the thread cannot be started (the handle stays empty).
std::uint16_t StartHostLookup(const TagWinsock& winsock, EventWindow& receiver,
                              const std::string& host, LookupHandle& handle);
std::uint16_t StartServiceLookup(const TagWinsock& winsock, EventWindow& receiver,
                                 const std::string& service, LookupHandle& handle);

// The worker's result is dropped; the handle becomes empty.
void CancelLookup(LookupHandle& handle);

}  // namespace kf
