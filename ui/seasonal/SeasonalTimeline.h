#pragma once

// Qt first: moc cannot read <concepts> unless a Qt header set it up.
#include <QObject>

#include "core/async/Clock.h"

#include <vector>

class QQmlEngine;

namespace larkspin {

// Decoration time: seconds since 1 January 2001, 00:00 UTC, as a double
// (a float loses the tenths within a year).
double decorationTime(Clock::TimePoint time);

// The one ticker every running decoration of an engine shares: at most 15
// frames a second on the injected clock, and only while some decoration is
// subscribed (running and on screen). Every subscriber gets the same frame
// time, so two decorations with the same inputs are in step.
class SeasonalTimeline : public QObject {
    Q_OBJECT

public:
    class Client {
    public:
        virtual void timelineFrame(double t) = 0;

    protected:
        ~Client() = default;
    };

    static constexpr Clock::Duration frameInterval{67};

    explicit SeasonalTimeline(Clock& clock, QObject* parent = nullptr);
    ~SeasonalTimeline() override;

    // The one installed on this engine (a child of it), or null.
    static SeasonalTimeline* of(const QQmlEngine* engine);
    // Makes the engine's timeline over this clock, replacing an older one;
    // the clock must outlive the engine.
    static void install(Clock& clock, QQmlEngine& engine);

    Clock& clock() const { return clock_; }
    // The decoration time of the clock now.
    double now() const;

    void subscribe(Client* client);
    void unsubscribe(Client* client);
    std::size_t subscriberCount() const { return clients_.size(); }
    bool isTicking() const { return timer_.isActive(); }
    // Some decoration takes frames: the timeline ticks until the last leaves.
    bool hasSubscribers() const { return !clients_.empty(); }

signals:
    // Before the timeline goes, so its clients forget it.
    void retiring();
    void hasSubscribersChanged();
    // After every subscriber had its frame: what else moves on screen in
    // steps may take its step now, in the same frame.
    void framed();

private:
    void frame();
    void scheduleFrame();

    Clock& clock_;
    std::vector<Client*> clients_;
    Clock::TimerHandle timer_;
};

} // namespace larkspin
