#pragma once

// A Qt header first: moc, which reads this header for the services, parses
// the C++20 standard headers only once Qt's have set it up.
#include <QCoroTask>
#include <QObject>

#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

// A scrobbling service's one scheduled send. Scheduling replaces a send that
// still sleeps; a send in flight is never aborted (the service may already
// have accepted the batch), so scheduling then asks for another send once it
// is done, at the earliest time asked for (a delay counts from when it was
// asked, however long the send in flight takes). Main thread.
class ScrobbleSendSchedule {
public:
    using Send = std::function<QCoro::Task<void>(std::stop_token)>;

    // `owner` holds this schedule: its end drops what was asked for later.
    ScrobbleSendSchedule(QObject& owner, Clock& clock, Send send);

    void schedule(Clock::Duration delay);
    bool isSending() const { return sending_; }
    bool isScheduled() const { return slot_.isRunning() || again_.has_value(); }

private:
    QCoro::Task<void> sleepThenSend(Clock::Duration delay, std::stop_token token);

    QObject& owner_;
    Clock& clock_;
    Send send_;
    TaskSlot slot_;
    bool sending_ = false;
    std::optional<Clock::TimePoint> again_;
};

} // namespace larkspin
