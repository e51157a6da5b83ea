#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "ui/chrome/SeasonalOneShot.h"
#include "ui/notch/NotchSeasonalPolicy.h"

#include <optional>

namespace larkspin {

// The notch's New Year moment: two bursts beside the pill and confetti
// below it for 6 s (3 s when stilled), started by a change from one song to
// another and by every midnight tick; a new start during a moment restarts
// it. Only a plan with side bursts or confetti has moments. Main thread.
class NotchSeasonalMoment : public QObject {
    Q_OBJECT
public:
    NotchSeasonalMoment(Clock& clock, QObject* parent = nullptr);

    // The window's inputs; a changed song or tick may start a moment.
    void setInputs(const SeasonalPolicy::Plan& plan, const QString& trigger, int midnightTick);
    // The bursts' trigger: the song, "|" and the tick.
    QString burstKey() const;
    bool isActive() const { return moment_.startedAt().has_value(); }
    // What shows now; none outside a moment.
    std::optional<NotchSeasonalPolicy::MomentFrame> frame(bool stillMoment) const;

signals:
    // A moment started or ended.
    void momentChanged();

private:
    void startMoment();

    SeasonalPolicy::Plan plan_;
    QString trigger_;
    int midnightTick_ = 0;
    bool hasInputs_ = false;
    SeasonalOneShot moment_;
};

// The reindeer that crosses the notch pill once per song change at
// Christmas: 3.2 s, cleared 0.1 s after the walk ends. Main thread.
class NotchReindeerCrossing : public QObject {
    Q_OBJECT
public:
    NotchReindeerCrossing(Clock& clock, QObject* parent = nullptr);

    void setTrigger(const QString& trigger);
    bool isCrossing() const { return crossing_.startedAt().has_value(); }
    std::optional<NotchSeasonalPolicy::CrossingFrame> frame(const QSizeF& size, double height, bool reduceMotion,
                                                            std::optional<double> stillFraction = {}) const;

signals:
    void crossingChanged();

private:
    QString trigger_;
    SeasonalOneShot crossing_;
};

} // namespace larkspin
