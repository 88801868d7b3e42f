#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kf/http/time_counter.h"
#include "kf/stream.h"

namespace kf {

class EventWindow;
struct LookupTicket;
struct Notification;
class TagWinsock;

// A line-and-stream TCP client: host and port resolution, a time-out per wait and
// cancellation. Every wait runs the Qt event loop, so a QCoreApplication must exist.
class TagSocket {
  public:
    TagSocket();
    virtual ~TagSocket();
    TagSocket(const TagSocket&) = delete;
    TagSocket& operator=(const TagSocket&) = delete;

    // Whether the process-wide sockets library is loaded; construction unloads it.
    bool WinsockLoaded() const;
    void SetWinsockLoaded(bool loaded);

    // Host, optionally followed by ":" and a port.
    const std::string& Server() const { return server_; }
    void SetServer(const std::string& server) { server_ = server; }
    // Service name of the port lookup (protocol "tcp").
    const std::string& Service() const { return service_; }
    void SetService(const std::string& service) { service_ = service; }
    std::uint16_t DefaultPort() const { return defaultPort_; }
    void SetDefaultPort(std::uint16_t port) { defaultPort_ = port; }
    // Seconds a single wait may last.
    int TimeOut() const { return counter_.TimeOut(); }
    void SetTimeOut(int seconds) { counter_.SetTimeOut(seconds); }

    // The port that the last Open chose (host order).
    std::uint16_t Port() const { return port_; }
    bool SocketOpen() const { return fd_ >= 0; }
    bool Canceled() const { return flags_.canceled; }

    // Ends a running wait with ECanceledError and closes the socket.
    void Cancel();
    // Closing twice is harmless.
    void Close();

    std::function<void(TagSocket&)> OnOpen;
    std::function<void(TagSocket&, int perc, int transferred)> OnProgress;
    std::function<void(TagSocket&)> OnClosing;
    std::function<void(TagSocket&)> OnClosed;
    std::function<void(TagSocket&)> OnCancel;
    // Sees each failure's message first; may rewrite the message of an ESocketError.
    std::function<void(TagSocket&, std::string& message)> OnError;

  protected:
    void ResetState();
    // Resolves host and port and creates the socket.
    void Open();
    void Connect();
    void SendLine(const std::string& text);
    // A line without its CR LF; empty when the peer closed before a line feed arrived.
    std::string ReadLine();
    // Whether the last ReadLine ended with a line feed, and whether any byte of it came.
    bool LastLineComplete() const { return lastLineComplete_; }
    bool LastLineStarted() const { return lastLineStarted_; }
    // Reads expected bytes (negative: until the peer closes), never past limit bytes in all.
    void ReadBody(TStream& stream, std::int64_t expected, std::int64_t limit);
    // Code 0 does nothing; otherwise reports the code's text through OnError and raises.
    void RaiseSocketError(std::uint16_t code);
    // The same without touching the countdown, for failures outside a wait (setters, a
    // second Get from a handler) that must not disturb a fetch in progress.
    [[noreturn]] void ThrowSocketError(std::uint16_t code);
    bool PeerClosed() const { return flags_.peerClosed; }
    void ProcessMessages();

  private:
    struct Flags {
        bool canceled = false;
        bool hostLookup = false;
        bool serviceLookup = false;
        bool connected = false;
        bool dataReady = false;
        bool writeReady = false;
        bool peerClosed = false;
        bool error = false;
    };

    const TagWinsock& Winsock() const;
    void Notify(const Notification& note);
    void OnReadable();
    void OnWritable();
    void WaitUntil(const std::function<bool()>& done);
    void WaitForData();
    void WaitMoreData();
    void WaitWritable();
    void CheckWaitEnd();
    // Cancelled, timed out or failed: what ends every wait besides its own event.
    bool WaitOver() const;
    [[noreturn]] void FailTimedOut();
    [[noreturn]] void FailCanceled();
    void StartPlatform();
    void ResolveHost(const std::string& host);
    void ChoosePort();
    void CreateSocket();
    template <typename Call>
    long OnSocket(std::uint16_t& code, Call call);
    long Transmit(const char* data, std::size_t count, std::uint16_t& code);
    long Receive(void* buffer, std::size_t count, int flags, std::uint16_t& code);
    void FireProgress(int perc, std::int64_t transferred);
    // One read of the body loop; negative when nothing could be read.
    long ReadBlock(TStream& stream, std::int64_t expected, std::int64_t limit, std::int64_t& total);

    std::string server_;
    std::string service_;
    std::uint16_t defaultPort_ = 0;
    std::uint16_t port_ = 0;
    std::uint32_t address_ = 0;  // network order
    Flags flags_;
    std::uint16_t errorCode_ = 0;
    std::uint32_t lookupAddress_ = 0;
    std::uint16_t lookupPort_ = 0;
    std::shared_ptr<LookupTicket> pending_;
    TTimeCounter counter_;
    std::unique_ptr<EventWindow> window_;
    std::vector<char> block_;  // what one body read receives
    int fd_ = -1;
    int (*closeSocket_)(int) = nullptr;
    bool lastLineComplete_ = false;
    bool lastLineStarted_ = false;
    std::chrono::steady_clock::time_point lastPump_;
};

}  // namespace kf
