#pragma once

#include "ui/seasonal/SeasonalClockItem.h"

#include <QString>

#include <functional>

namespace larkspin {

// When GhostHaunt.qml sends a ghost through the cover: on appearing, on each
// change of `trigger`, and every 31 seconds on screen while `playing`; never
// under `reduceMotion`. Each ghost takes a lane (0.12 … 0.88 of the free
// width) and raises `pass`, which starts its flight.
// QML: GhostPeek { trigger; playing; reduceMotion } → pass, lane
class GhostPeek : public SeasonalClockItem {
    Q_OBJECT
    Q_PROPERTY(QString trigger READ trigger WRITE setTrigger NOTIFY triggerChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(int pass READ pass NOTIFY sent)
    Q_PROPERTY(double lane READ lane NOTIFY sent)

public:
    static constexpr Clock::Duration peekInterval{31'000};

    explicit GhostPeek(QQuickItem* parent = nullptr);

    QString trigger() const { return trigger_; }
    void setTrigger(const QString& trigger);
    bool playing() const { return playing_; }
    void setPlaying(bool playing);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    int pass() const { return pass_; }
    double lane() const { return lane_; }

    // Where lanes come from (the system's generator by default): a value in
    // [0, 1] made a lane.
    void setRandom(std::function<double()> random) { random_ = std::move(random); }

signals:
    void triggerChanged();
    void playingChanged();
    void reduceMotionChanged();
    void sent();

protected:
    void presenceChanged() override;
    void clockChanged() override;

private:
    void send();
    void schedulePeek();

    QString trigger_;
    bool playing_ = false;
    bool reduceMotion_ = false;
    int pass_ = 0;
    double lane_ = 0.5;
    std::function<double()> random_;
    Clock::TimerHandle peek_;
};

} // namespace larkspin
