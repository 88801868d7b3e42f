#pragma once

#include <memory>

class QTimer;

namespace kf {

// A countdown of whole seconds, ticking once a second through the event loop.
class TTimeCounter {
  public:
    TTimeCounter();
    ~TTimeCounter();
    TTimeCounter(const TTimeCounter&) = delete;
    TTimeCounter& operator=(const TTimeCounter&) = delete;

    int TimeOut() const { return timeOut_; }
    void SetTimeOut(int seconds) { timeOut_ = seconds; }
    bool TimedOut() const { return timedOut_; }
    void SetTimedOut(bool value) { timedOut_ = value; }
    int Remaining() const { return remaining_; }
    bool Running() const;

    // Restarts the count at TimeOut; leaves TimedOut as it is.
    void Start();
    void Stop();

  private:
    void Tick();

    std::unique_ptr<QTimer> timer_;
    int timeOut_ = 60;
    int remaining_ = 0;
    bool timedOut_ = false;
};

}  // namespace kf
