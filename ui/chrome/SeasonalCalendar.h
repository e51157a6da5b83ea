#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "ui/chrome/SeasonalPolicy.h"

#include <functional>
#include <optional>

namespace larkspin {

// The user's zone; empty: the system's.
using SeasonalZone = std::function<QTimeZone()>;
QTimeZone seasonalZone(const SeasonalZone& zone);

// Today's season and Halloween week, read again on the clock at every local
// midnight: a view never notices that the date moved on by itself. Main
// thread.
class SeasonalCalendar : public QObject {
    Q_OBJECT
public:
    SeasonalCalendar(Clock& clock, SeasonalZone zone = {}, QObject* parent = nullptr);

    std::optional<SeasonalPolicy::Season> season() const { return season_; }
    bool halloweenWeek() const { return halloweenWeek_; }
    // Reads the date now (the zone may have changed) and waits for the next
    // local midnight.
    void reread();

signals:
    // The season or the Halloween week changed.
    void changed();

private:
    Clock& clock_;
    SeasonalZone zone_;
    std::optional<SeasonalPolicy::Season> season_;
    bool halloweenWeek_ = false;
    Clock::TimerHandle midnight_;
};

// While active, looks at the clock every 15 s and says when the step from
// the previous look crossed New Year midnight: one crossing per New Year,
// none after a long sleep. Main thread.
class NewYearMidnightWatch : public QObject {
    Q_OBJECT
public:
    static constexpr Clock::Duration interval{15'000};

    NewYearMidnightWatch(Clock& clock, SeasonalZone zone = {}, QObject* parent = nullptr);

    bool isActive() const { return tick_.isActive(); }
    // Starting takes now as the previous look.
    void setActive(bool active);

signals:
    void crossed();

private:
    void schedule();
    void look();

    Clock& clock_;
    SeasonalZone zone_;
    Clock::TimePoint lastCheck_;
    Clock::TimerHandle tick_;
};

} // namespace larkspin
