#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "ui/notch/NotchSeasonalMoment.h"

#include <QRectF>
#include <QSizeF>

namespace larkspin {

// What the notch's seasonal window shows, for its QML layer: the notch
// plan, the pill it hangs around, the song and the midnight tick, the New
// Year moment they start, and where each piece sits in a layer of a given
// width and height. Main thread.
class NotchSeasonalHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString season READ season NOTIFY inputsChanged)
    Q_PROPERTY(bool eavesLights READ eavesLights NOTIFY inputsChanged)
    Q_PROPERTY(bool sideBursts READ sideBursts NOTIFY inputsChanged)
    Q_PROPERTY(bool confetti READ confetti NOTIFY inputsChanged)
    Q_PROPERTY(bool animates READ animates NOTIFY inputsChanged)
    Q_PROPERTY(QSizeF pillSize READ pillSize NOTIFY inputsChanged)
    Q_PROPERTY(double topInset READ topInset NOTIFY inputsChanged)
    Q_PROPERTY(QString trigger READ trigger NOTIFY inputsChanged)
    Q_PROPERTY(int midnightTick READ midnightTick NOTIFY inputsChanged)
    Q_PROPERTY(QString burstKey READ burstKey NOTIFY inputsChanged)
    // A moment runs (its start is set).
    Q_PROPERTY(bool momentActive READ momentActive NOTIFY momentChanged)
    // How long a moment lasts: 6 s, 3 s when stilled.
    Q_PROPERTY(double momentSeconds READ momentSeconds NOTIFY inputsChanged)

public:
    struct Inputs {
        SeasonalPolicy::Plan plan;
        QSizeF pillSize;
        double topInset = 0;
        QString trigger;
        bool operator==(const Inputs&) const = default;
    };

    NotchSeasonalHost(Clock& clock, const Inputs& inputs, QObject* parent = nullptr);

    // Plan, pill, inset and song take new values; the tick keeps its own.
    void setInputs(const Inputs& inputs);
    // Midnight: the tick goes up by one and the moment plays.
    void bumpMidnightTick();

    const SeasonalPolicy::Plan& plan() const { return in_.plan; }
    QString season() const { return SeasonalPolicy::toString(in_.plan.season); }
    bool eavesLights() const { return in_.plan.eavesLights; }
    bool sideBursts() const { return in_.plan.sideBursts; }
    bool confetti() const { return in_.plan.confetti; }
    bool animates() const { return in_.plan.animates; }
    QSizeF pillSize() const { return in_.pillSize; }
    double topInset() const { return in_.topInset; }
    QString trigger() const { return in_.trigger; }
    int midnightTick() const { return midnightTick_; }
    QString burstKey() const { return moment_.burstKey(); }
    bool momentActive() const { return moment_.isActive(); }
    double momentSeconds() const { return NotchSeasonalPolicy::momentDuration(in_.plan.animates); }
    // The moment's opacity now: full until its last 1.2 s, 0 outside one.
    Q_INVOKABLE double momentOpacity() const;

    // The pieces' frames in a layer of this width (and height, for the
    // confetti's column).
    Q_INVOKABLE QRectF eavesLightsFrame(double layerWidth) const;
    Q_INVOKABLE QRectF leftBurstFrame(double layerWidth) const;
    Q_INVOKABLE QRectF rightBurstFrame(double layerWidth) const;
    Q_INVOKABLE QRectF confettiFrame(double layerWidth, double layerHeight) const;

signals:
    void inputsChanged();
    void momentChanged();

private:
    Inputs in_;
    int midnightTick_ = 0;
    NotchSeasonalMoment moment_;
};

} // namespace larkspin
