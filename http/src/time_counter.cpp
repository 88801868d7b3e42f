#include "kf/http/time_counter.h"

#include <QTimer>

namespace kf {

TTimeCounter::TTimeCounter() : timer_(std::make_unique<QTimer>()) {
    timer_->setInterval(1000);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
}

TTimeCounter::~TTimeCounter() = default;

bool TTimeCounter::Running() const {
    return timer_->isActive();
}

void TTimeCounter::Start() {
    remaining_ = timeOut_;
    timer_->start();
}

void TTimeCounter::Stop() {
    timer_->stop();
}

void TTimeCounter::Tick() {
    --remaining_;
    if (remaining_ <= 0) timedOut_ = true;
}

}  // namespace kf
