/*
 * Implements TagSocket, a blocking TCP client built on non-blocking sockets and the Qt event loop.
 * Open resolves the host, taking a dotted address directly and otherwise using a lookup thread,
 * then picks the port and creates the socket. Connect, SendLine, ReadLine and ReadBody then each
 * wait by pumping events until a flag set by Notify, a cancel, a time-out or an error ends the
 * wait. Notifications come from lookup threads and from the read and write notifiers of window_,
 * which OnReadable and OnWritable turn into flag changes. counter_ is started before a wait and
 * stopped after it, and each failure reports through OnError before it throws.
 */
#include "kf/http/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "error_codes.h"
#include "event_window.h"
#include "kf/http/errors.h"
#include "kf/http/winsock.h"
#include "lookup.h"
#include "text.h"

namespace kf {
namespace {

constexpr std::size_t kLineBuffer = 1024;
// Body reads ask for this much at a time: few calls, and each takes all that has arrived.
constexpr std::size_t kBodyBlock = std::size_t{1} << 20;
constexpr auto kPumpInterval = std::chrono::microseconds(500);

// Rounds numerator / denominator to the nearest integer, halves to even.
std::int64_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = numerator / denominator;
    std::int64_t twice = 2 * (numerator % denominator);
    // 7/2 gives quotient 3 and twice 2, equal to the denominator with an odd quotient, so the
    // result is 4; 5/2 stays 2; 250/3 gives twice 2 < 3 and stays 83.
    if (twice > denominator || (twice == denominator && quotient % 2 != 0)) ++quotient;
    return quotient;
}

}  // namespace

TagSocket::TagSocket()
    : window_(std::make_unique<EventWindow>([this](const Notification& n) { Notify(n); })) {
    // Constructing a socket unloads the process-wide library, so Open fails until
    // SetWinsockLoaded(true) is called.
    SetWinsockLoaded(false);
}

TagSocket::~TagSocket() {
    CancelLookup(pending_);
    // Leaving the descriptor open would leak it; no events fire from a dying component.
    if (fd_ >= 0) closeSocket_(fd_);
}

bool TagSocket::WinsockLoaded() const {
    return TagWinsock::Instance().Loaded();
}

void TagSocket::SetWinsockLoaded(bool loaded) {
    if (loaded) {
        TagWinsock::Instance().Load();
    } else {
        TagWinsock::Instance().Unload();
    }
}

const TagWinsock& TagSocket::Winsock() const {
    return TagWinsock::Instance();
}

void TagSocket::Cancel() {
    // Set first, so that a wait running below this call sees the flag when control returns to it
    // and fails with ECanceledError.
    flags_.canceled = true;
    if (OnCancel) OnCancel(*this);
    CancelLookup(pending_);
    Close();
}

void TagSocket::Close() {
    // The early return makes OnClosing and OnClosed fire once per open socket.
    if (fd_ < 0) return;
    if (OnClosing) OnClosing(*this);
    // The notifiers are removed before the descriptor is closed, so none is left watching a closed
    // number.
    window_->Unwatch();
    closeSocket_(fd_);
    fd_ = -1;
    if (OnClosed) OnClosed(*this);
}

void TagSocket::ResetState() {
    // Clears every flag, the timed-out mark and any pending lookup, so a new fetch starts without
    // a leftover event.
    flags_ = Flags{};
    counter_.SetTimedOut(false);
    errorCode_ = 0;
    CancelLookup(pending_);
}

void TagSocket::ProcessMessages() {
    // A pass of the loop costs a poll of every watched descriptor; a few per millisecond
    // keep windows and timers just as lively.
    auto now = std::chrono::steady_clock::now();
    // Calls made within 500 microseconds of the last pump return at once.
    if (now - lastPump_ < kPumpInterval) return;
    lastPump_ = now;
    QCoreApplication::processEvents();
}

// Each caller's done function also tests cancel and time-out; without them, a silent peer would
// block here forever.
void TagSocket::WaitUntil(const std::function<bool()>& done) {
    // Sleeps until the next event (socket, lookup, tick or anything of the caller).
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TagSocket::Notify(const Notification& note) {
    // A lookup result counts only if its ticket is still pending_; results of cancelled or earlier
    // lookups are dropped. Socket events carry no ticket.
    if (note.kind != NoteKind::SocketEvent && note.ticket != pending_) return;  // canceled
    if (note.kind == NoteKind::HostLookup) {
        flags_.hostLookup = true;
        lookupAddress_ = note.address;
    } else if (note.kind == NoteKind::ServiceLookup) {
        flags_.serviceLookup = true;
        lookupPort_ = note.port;
    }
    // Each accepted notification overwrites the error state, so a later success clears an earlier
    // error flag.
    errorCode_ = note.error;
    flags_.error = note.error != 0;
    // A failing socket event sets no event flag; the wait ends through flags_.error instead.
    if (note.kind != NoteKind::SocketEvent || note.error != 0) return;
    switch (note.event) {
        case kEventRead:
            flags_.dataReady = true;
            break;
        case kEventWrite:
            flags_.writeReady = true;
            break;
        case kEventConnect:
            flags_.connected = true;
            break;
        case kEventClose:
            flags_.peerClosed = true;
            break;
    }
}

void TagSocket::OnReadable() {
    char probe;
    std::uint16_t code = 0;
    // A one-byte peek leaves the data in the socket: more than zero bytes means data, zero means
    // the peer closed, and any other failure arrives as kEventClose carrying its error code.
    long n = Receive(&probe, 1, MSG_PEEK, code);
    if (n < 0 && code == kWouldBlock) {
        // Readiness with nothing to read: rearm and wait for the next report.
        window_->ArmRead();
        return;
    }
    Notify(Notification(NoteKind::SocketEvent, code, n > 0 ? kEventRead : kEventClose));
}

void TagSocket::OnWritable() {
    // Once connected, writability means there is room to send; before that, it ends a non-blocking
    // connect, whose outcome SO_ERROR tells.
    if (flags_.connected) {
        Notify(Notification(NoteKind::SocketEvent, 0, kEventWrite));
        return;
    }
    int err = 0;
    socklen_t length = sizeof err;
    auto getOption = Winsock().Get<decltype(::getsockopt)>("getsockopt");
    if (getOption(fd_, SOL_SOCKET, SO_ERROR, &err, &length) != 0) err = errno;
    // Each connect outcome arrives as kEventConnect; a nonzero code makes Notify set the error
    // flag instead of connected.
    Notify(Notification(NoteKind::SocketEvent, SocketCodeOf(err), kEventConnect));
}

bool TagSocket::WaitOver() const {
    return flags_.canceled || counter_.TimedOut() || flags_.error;
}

void TagSocket::CheckWaitEnd() {
    // The order decides which failure wins: cancel, then time-out, then socket error.
    if (flags_.canceled) FailCanceled();
    if (counter_.TimedOut()) FailTimedOut();
    if (flags_.error) RaiseSocketError(errorCode_);
}

void TagSocket::FailTimedOut() {
    counter_.Stop();
    std::string message = SocketErrorText(kMsgTimedOut);
    if (OnError) OnError(*this, message);
    // Drops a pending lookup and closes the socket before throwing; FailCanceled leaves closing to
    // Cancel.
    CancelLookup(pending_);
    Close();
    // The handler may rewrite message, but this throws the standard text; only ThrowSocketError
    // throws the rewritten message.
    throw ETimedOutError(SocketErrorText(kMsgTimedOut));
}

void TagSocket::FailCanceled() {
    counter_.Stop();
    std::string message = SocketErrorText(kMsgCanceled);
    if (OnError) OnError(*this, message);
    throw ECanceledError(SocketErrorText(kMsgCanceled));
}

void TagSocket::RaiseSocketError(std::uint16_t code) {
    // Code 0 means no error, so a platform result can be passed straight in, as ResolveHost does
    // with StartHostLookup.
    if (code == 0) return;
    counter_.Stop();
    ThrowSocketError(code);
}

void TagSocket::ThrowSocketError(std::uint16_t code) {
    std::string message = SocketErrorText(code);
    if (OnError) OnError(*this, message);
    // A reset connection is closed before the throw, which fires OnClosing and OnClosed.
    if (code == kConnectionReset) Close();
    throw ESocketError(message);
}

void TagSocket::Open() {
    if (OnOpen) OnOpen(*this);
    if (server_.empty()) RaiseSocketError(kMsgServerRequired);
    StartPlatform();
    // Only the part before the first ":" is resolved; ChoosePort reads the port after it.
    ResolveHost(server_.substr(0, server_.find(':')));
    ChoosePort();
    CreateSocket();
}

void TagSocket::StartPlatform() {
    // Function raises EWinsockDLLError when the library is not loaded, so Open fails here before
    // any lookup starts.
    Winsock().Function("socket");  // the library must be loaded
    // Every notification and tick arrives through the application's event loop.
    if (!QCoreApplication::instance()) RaiseSocketError(kMsgInvalidVersion);
}

void TagSocket::ResolveHost(const std::string& host) {
    auto toAddress = Winsock().Get<decltype(::inet_aton)>("inet_aton");
    in_addr parsed{};
    if (toAddress(host.c_str(), &parsed)) {
        address_ = parsed.s_addr;
        return;
    }
    RaiseSocketError(StartHostLookup(Winsock(), *window_, host, pending_));
    counter_.Start();
    WaitUntil([this] { return flags_.hostLookup || flags_.canceled || counter_.TimedOut(); });
    counter_.Stop();
    CancelLookup(pending_);  // a late result must not reach a destroyed component
    if (flags_.error) RaiseSocketError(errorCode_);
    if (counter_.TimedOut()) FailTimedOut();
    if (flags_.canceled) FailCanceled();
    char dotted[INET_ADDRSTRLEN] = {};
    auto toText = Winsock().Get<decltype(::inet_ntop)>("inet_ntop");
    in_addr found{lookupAddress_};
    // The looked-up address is turned into text and parsed again with inet_aton, so address_ comes
    // from the same parser as a literal host.
    if (!toText(AF_INET, &found, dotted, sizeof dotted) || !toAddress(dotted, &parsed)) {
        RaiseSocketError(kMsgResolveError);
    }
    address_ = parsed.s_addr;
}

void TagSocket::ChoosePort() {
    if (auto colon = server_.find(':'); colon != std::string::npos) {
        // "host:8080" gives port 8080; a missing number or 0 falls through to the service lookup.
        auto port = static_cast<std::uint16_t>(ParseInt32(server_.substr(colon + 1)).value_or(0));
        if (port != 0) {
            port_ = port;
            return;
        }
    }
    if (service_.empty()) RaiseSocketError(kMsgServiceRequired);
    if (flags_.canceled) FailCanceled();
    port_ = defaultPort_;
    // defaultPort_ stays when the lookup cannot start, fails or times out; only a found service
    // replaces it.
    if (StartServiceLookup(Winsock(), *window_, service_, pending_) != 0) return;
    counter_.Start();
    WaitUntil([this] { return flags_.serviceLookup || flags_.canceled || counter_.TimedOut(); });
    counter_.Stop();
    CancelLookup(pending_);
    // A cancel that ends the wait before a result arrives returns here as well; Connect's check
    // then raises ECanceledError.
    if (!flags_.serviceLookup || flags_.error || counter_.TimedOut()) return;
    if (flags_.canceled) FailCanceled();
    port_ = lookupPort_;
}

void TagSocket::CreateSocket() {
    auto closer = Winsock().Get<int(int)>("close");
    auto create = Winsock().Get<decltype(::socket)>("socket");
    // Non-blocking, so connect, send and recv return at once while the waits run in the event
    // loop; close-on-exec keeps the descriptor out of child processes.
    int fd = create(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) RaiseSocketError(SocketCodeOf(errno));
    fd_ = fd;
    // The close function is stored with the descriptor, so Close and the destructor need no lookup
    // of their own.
    closeSocket_ = closer;
}

void TagSocket::Connect() {
    if (flags_.canceled) FailCanceled();
    // The notifiers are installed only once the socket exists, and they stay until Close.
    window_->Watch(
        fd_, [this] { OnReadable(); }, [this] { OnWritable(); });
    // A failed service lookup fell back to the default port; its error must not count here.
    flags_.error = false;
    errorCode_ = 0;
    counter_.Start();
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port_);
    remote.sin_addr.s_addr = address_;
    auto connectFn = Winsock().Get<decltype(::connect)>("connect");
    // The connect may finish at once; otherwise kWouldBlock means it is under way, and the write
    // notifier reports the outcome.
    if (connectFn(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
        flags_.connected = true;
    } else {
        std::uint16_t code = SocketCodeOf(errno);
        if (code != kWouldBlock) RaiseSocketError(code);
        window_->ArmWrite();
    }
    WaitUntil([this] { return flags_.connected || WaitOver(); });
    counter_.Stop();
    CheckWaitEnd();
}

void TagSocket::WaitWritable() {
    // Cleared before arming, so only a writable report after this point ends the wait.
    flags_.writeReady = false;
    window_->ArmWrite();
    WaitUntil([this] { return flags_.writeReady || WaitOver(); });
    // A cancel is left to the caller's loop; the countdown keeps running from SendLine's start.
    if (flags_.error && !flags_.canceled) RaiseSocketError(errorCode_);
}

void TagSocket::SendLine(const std::string& text) {
    if (fd_ < 0) RaiseSocketError(kMsgNotConnected);
    std::string data = text + "\r\n";
    counter_.Start();
    std::size_t sent = 0;
    // Loops on partial sends: send may take fewer bytes than offered, and sent advances by what it
    // took.
    while (sent < data.size() && !counter_.TimedOut() && !flags_.canceled) {
        ProcessMessages();
        std::uint16_t code = 0;
        long n = Transmit(data.data() + sent, data.size() - sent, code);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
        } else if (code == kWouldBlock) {
            WaitWritable();
        } else if (!flags_.canceled) {
            RaiseSocketError(code);
        }
        ProcessMessages();
    }
    counter_.Stop();
    if (counter_.TimedOut()) FailTimedOut();
    if (flags_.canceled) FailCanceled();
}

// After Close the number may already belong to another file: a closed socket is no socket.
template <typename Call>
long TagSocket::OnSocket(std::uint16_t& code, Call call) {
    if (fd_ < 0) {
        code = kNotSocket;
        return -1;
    }
    long n = call(fd_);
    code = n < 0 ? SocketCodeOf(errno) : 0;
    return n;
}

long TagSocket::Transmit(const char* data, std::size_t count, std::uint16_t& code) {
    auto sendFn = Winsock().Get<decltype(::send)>("send");
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
    return OnSocket(code, [&](int fd) { return sendFn(fd, data, count, MSG_NOSIGNAL); });
}

long TagSocket::Receive(void* buffer, std::size_t count, int flags, std::uint16_t& code) {
    auto recvFn = Winsock().Get<decltype(::recv)>("recv");
    return OnSocket(code, [&](int fd) { return recvFn(fd, buffer, count, flags); });
}

void TagSocket::WaitForData() {
    window_->ArmRead();
    counter_.Start();
    WaitUntil([this] { return flags_.dataReady || flags_.peerClosed || WaitOver(); });
    counter_.Stop();
    CheckWaitEnd();
}

void TagSocket::WaitMoreData() {
    // The countdown keeps running: it measures the time since the wait began.
    flags_.dataReady = false;
    window_->ArmRead();
    WaitUntil([this] { return flags_.dataReady || flags_.peerClosed || WaitOver(); });
    // Cleared after the wait as well, so the next WaitMoreData needs a fresh readable report.
    flags_.dataReady = false;
    if (flags_.error && !flags_.canceled) RaiseSocketError(errorCode_);
}

std::string TagSocket::ReadLine() {
    if (fd_ < 0) RaiseSocketError(kMsgNotConnected);
    // WaitForData runs its own countdown; the read loop below restarts it.
    WaitForData();
    counter_.Start();
    flags_.dataReady = false;
    ProcessMessages();
    std::string line;
    lastLineComplete_ = false;
    while (!flags_.canceled && !counter_.TimedOut()) {
        ProcessMessages();
        char c = 0;
        std::uint16_t code = 0;
        // One byte per recv, so nothing past the line feed is consumed and the body stays in the
        // socket.
        long n = Receive(&c, 1, 0, code);
        if (n < 0 && code == kWouldBlock) {
            WaitMoreData();
        } else if (n < 0 && !flags_.canceled) {
            RaiseSocketError(code);
        }
        ProcessMessages();
        // Zero bytes means the peer closed; the partial line is then discarded below.
        if (n == 0) {
            flags_.peerClosed = true;
            break;
        }
        // A failed read that waited on kWouldBlock is simply retried.
        if (n < 0) continue;
        line += c;
        if (c == '\n') {
            lastLineComplete_ = true;
            break;
        }
        // A line that reaches 1024 bytes without a line feed fails.
        if (line.size() >= kLineBuffer) RaiseSocketError(kMsgLineTooLong);
    }
    counter_.Stop();
    lastLineStarted_ = !line.empty();
    if (counter_.TimedOut()) FailTimedOut();
    if (flags_.canceled) FailCanceled();
    if (!lastLineComplete_) return {};
    // Cuts the line at its first NUL byte.
    line.resize(std::strlen(line.c_str()));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

void TagSocket::FireProgress(int perc, std::int64_t transferred) {
    if (!OnProgress) return;
    // The count is clamped to INT_MAX because the handler takes an int.
    OnProgress(*this, perc, static_cast<int>(std::min<std::int64_t>(transferred, INT_MAX)));
}

long TagSocket::ReadBlock(TStream& stream, std::int64_t expected, std::int64_t limit,
                          std::int64_t& total) {
    // The 1 MiB buffer is allocated on first use and reused for later reads.
    if (block_.size() < kBodyBlock) block_.resize(kBodyBlock);
    char* block = block_.data();
    std::size_t want = kBodyBlock;
    if (expected > 0)
        want = static_cast<std::size_t>(std::min<std::int64_t>(want, expected - total));
    std::uint16_t code = 0;
    long n = Receive(block, want, 0, code);
    if (n < 0) {
        if (code == kWouldBlock) {
            WaitMoreData();
        } else if (!flags_.canceled) {
            RaiseSocketError(code);
        }
        return n;
    }
    // Fails a read that would push the stream past limit, before anything is written; the
    // subtraction avoids adding n to Size.
    if (stream.Size() > limit - n) RaiseSocketError(kMsgBodyTooLarge);
    stream.WriteAll(block, static_cast<std::size_t>(n));
    total += n;
    FireProgress(
        expected > 0 ? static_cast<int>(RoundHalfEven(stream.Position() * 100, expected)) : -1,
        total);
    if (n > 0) counter_.Start();  // the countdown measures the silence since the last data
    // A zero-byte read means the peer closed; ReadBody treats that as the end of a body of unknown
    // length.
    if (n == 0) flags_.peerClosed = true;
    return n;
}

void TagSocket::ReadBody(TStream& stream, std::int64_t expected, std::int64_t limit) {
    FireProgress(0, 0);
    if (expected == 0) {
        // Nothing is to come: waiting for data would only run into the time-out.
        if (OnClosed) OnClosed(*this);
        return;
    }
    // A known length that cannot fit within limit fails before any wait.
    if (expected > 0 && stream.Size() > limit - expected) RaiseSocketError(kMsgBodyTooLarge);
    WaitForData();
    flags_.dataReady = false;
    counter_.Start();
    std::int64_t total = 0;
    bool complete = false;
    while (!complete && !flags_.canceled && !counter_.TimedOut()) {
        ProcessMessages();
        long n = ReadBlock(stream, expected, limit, total);
        ProcessMessages();
        // Complete when exactly expected bytes have come, or when the peer closed with a zero-byte
        // read; with a negative expected, only the close ends the loop.
        complete = total == expected || (flags_.peerClosed && n == 0);
    }
    counter_.Stop();
    if (complete) {
        // The peer closed before a known length was reached, so the body is short.
        if (expected > 0 && total < expected) RaiseSocketError(kMsgBodyIncomplete);
        if (OnClosed) OnClosed(*this);
        return;
    }
    if (flags_.canceled) FailCanceled();
    // The loop ended neither complete nor cancelled, so it ran out of time.
    FailTimedOut();
}

}  // namespace kf
