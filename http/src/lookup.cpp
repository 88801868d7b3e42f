/*
 * Runs name lookups on detached threads and delivers each result to an EventWindow as a
 * Notification. Start creates a shared ticket that holds the receiver. When its work is done, the
 * worker posts under the ticket's mutex only if the receiver is still set. CancelLookup clears the
 * receiver under the same mutex, so once it returns, no result from that lookup can be posted. The
 * ticket travels in the notification, so the receiver can tell its current lookup from an older
 * one.
 */
#include "lookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "error_codes.h"
#include "kf/http/winsock.h"

namespace kf {
namespace {

constexpr std::uint16_t kNoData = 11004;
constexpr std::size_t kResultBuffer = 1024;

using Work = std::function<Notification()>;

std::uint16_t Start(EventWindow& receiver, Work work, LookupHandle& handle) {
    auto ticket = std::make_shared<LookupTicket>();
    ticket->receiver = &receiver;
    try {
        // The thread holds its own reference to the ticket, so the ticket outlives a cancelled
        // handle until the worker finishes.
        std::thread([ticket, work = std::move(work)] {
            Notification note = work();
            note.ticket = ticket;
            std::lock_guard lock(ticket->mutex);
            if (ticket->receiver) ticket->receiver->Post(std::move(note));
        }).detach();
    } catch (const std::system_error& e) {
        // Thread creation failed: the error becomes a socket code and the handle is left
        // untouched.
        return SocketCodeOf(e.code().value());
    }
    // The handle is set only after the thread has started.
    handle = std::move(ticket);
    return 0;
}

}  // namespace

std::uint16_t StartHostLookup(const TagWinsock& winsock, EventWindow& receiver,
                              const std::string& host, LookupHandle& handle) {
    auto resolve = winsock.Get<decltype(::getaddrinfo)>("getaddrinfo");
    auto release = winsock.Get<decltype(::freeaddrinfo)>("freeaddrinfo");
    return Start(
        receiver,
        [resolve, release, host] {
            Notification note(NoteKind::HostLookup);
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* result = nullptr;
            int rc = resolve(host.c_str(), nullptr, &hints, &result);
            // errno is read right after the call, as the error for an EAI_SYSTEM result.
            note.error = LookupCodeOf(rc, errno);
            // Only the first result's IPv4 address is kept, in network order; success without an
            // address is reported as kNoData.
            if (rc == 0 && result && result->ai_addr) {
                note.address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
            } else if (rc == 0) {
                note.error = kNoData;
            }
            if (result) release(result);
            return note;
        },
        handle);
}

std::uint16_t StartServiceLookup(const TagWinsock& winsock, EventWindow& receiver,
                                 const std::string& service, LookupHandle& handle) {
    auto find = winsock.Get<decltype(::getservbyname_r)>("getservbyname_r");
    return Start(
        receiver,
        [find, service] {
            Notification note(NoteKind::ServiceLookup);
            servent entry{};
            servent* found = nullptr;
            char buffer[kResultBuffer];
            int rc = find(service.c_str(), "tcp", &entry, buffer, sizeof buffer, &found);
            if (rc != 0 || !found) {
                // getservbyname_r reports failure by its return value; a zero return with no entry
                // means the service was not found.
                note.error = rc != 0 ? SocketCodeOf(rc) : kNoData;
            } else {
                // The entry's port is in network order; the notification carries it in host order.
                note.port = ntohs(static_cast<std::uint16_t>(found->s_port));
            }
            return note;
        },
        handle);
}

void CancelLookup(LookupHandle& handle) {
    if (!handle) return;
    {
        std::lock_guard lock(handle->mutex);
        handle->receiver = nullptr;
    }
    handle.reset();
}

}  // namespace kf
