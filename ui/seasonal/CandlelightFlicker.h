#pragma once

#include "ui/seasonal/SeasonalClockItem.h"

namespace larkspin {

// The candle light CandlelightGlow.qml casts from the cover in Halloween
// week: a tight flame light inside a wide, low ember glow, breathing
// (`breath`, animated by the QML) and flickering in 0.7-second steps while
// music plays. The steps come from the clock, every 0.7 s on screen while
// `active`, once an hour under `reduceMotion`; paused it keeps its schedule
// and shows a steady dim glow.
// QML: CandlelightFlicker { active; playing; reduceMotion; breath }
//      → flameOpacity, flameRadius, emberOpacity, emberRadius
class CandlelightFlicker : public SeasonalClockItem {
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputsChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY inputsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY inputsChanged)
    Q_PROPERTY(double breath READ breath WRITE setBreath NOTIFY inputsChanged)
    Q_PROPERTY(double flicker READ flickerLevel NOTIFY lightChanged)
    Q_PROPERTY(double flameOpacity READ flameOpacity NOTIFY lightChanged)
    Q_PROPERTY(double flameRadius READ flameRadius NOTIFY lightChanged)
    Q_PROPERTY(double emberOpacity READ emberOpacity NOTIFY lightChanged)
    Q_PROPERTY(double emberRadius READ emberRadius NOTIFY lightChanged)

public:
    struct Light {
        double flameOpacity = 0;
        double flameRadius = 0;
        double emberOpacity = 0;
        double emberRadius = 0;
    };

    static constexpr Clock::Duration stepInterval{700};
    static constexpr Clock::Duration stillInterval{3'600'000};

    explicit CandlelightFlicker(QQuickItem* parent = nullptr);

    // The level of the 0.7-second step that decoration time t falls in: 1, or
    // in about one step of five a dip to 0.72 … 0.94. The same in every view.
    static double flicker(double t);
    static Light light(bool playing, double breath, double flicker);

    bool active() const { return active_; }
    void setActive(bool active);
    bool playing() const { return playing_; }
    void setPlaying(bool playing);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    double breath() const { return breath_; }
    void setBreath(double breath);
    double flickerLevel() const { return flicker_; }
    double flameOpacity() const { return light().flameOpacity; }
    double flameRadius() const { return light().flameRadius; }
    double emberOpacity() const { return light().emberOpacity; }
    double emberRadius() const { return light().emberRadius; }
    bool isStepping() const { return step_.isActive(); }

signals:
    void inputsChanged();
    void lightChanged();

protected:
    void presenceChanged() override { restart(); }
    void clockChanged() override { restart(); }

private:
    Light light() const { return light(playing_, breath_, flicker_); }
    void restart();
    void step();
    void schedule();

    bool active_ = false;
    bool playing_ = false;
    bool reduceMotion_ = false;
    double breath_ = 0;
    double flicker_ = 1;
    Clock::TimerHandle step_;
};

} // namespace larkspin
