#pragma once

#include <QEasingCurve>
#include <QObject>

#include <map>
#include <utility>

namespace larkspin {

// The named animations every surface shares, for QML:
//   NumberAnimation { duration: Motion.snapDuration; easing: Motion.snap }
// Springs are sampled into easing curves that run for the spring's settle
// time (SpringCurve). `snap` answers presses, `reveal` brings chrome in and
// `settle` takes it out, `trackChange` and `paneSwap` move songs and pages.
//
// With reduceMotion on, the four spring presets turn into a short ease-in-out
// (reducedDuration) so that callers need no branch of their own; paneSwap is a
// timing curve, not a spring, and stays. Bindings that call spring() should
// also read reduceMotion, since a method call alone does not re-evaluate.
class Motion : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(QEasingCurve snap READ snap NOTIFY reduceMotionChanged)
    Q_PROPERTY(int snapDuration READ snapDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(QEasingCurve reveal READ reveal NOTIFY reduceMotionChanged)
    Q_PROPERTY(int revealDuration READ revealDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(QEasingCurve settle READ settle NOTIFY reduceMotionChanged)
    Q_PROPERTY(int settleDuration READ settleDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(QEasingCurve trackChange READ trackChange NOTIFY reduceMotionChanged)
    Q_PROPERTY(int trackChangeDuration READ trackChangeDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(QEasingCurve paneSwap READ paneSwap CONSTANT)
    Q_PROPERTY(int paneSwapDuration READ paneSwapDuration CONSTANT)
    Q_PROPERTY(int reducedDuration READ reducedDuration CONSTANT)
    // The standard ease-in-out and ease-out timing curves, for the fades and
    // moves that the views time themselves.
    Q_PROPERTY(QEasingCurve easeInOut READ easeInOut CONSTANT)
    Q_PROPERTY(QEasingCurve easeOut READ easeOut CONSTANT)

public:
    // Milliseconds of the ease-in-out that stands in for a spring under
    // reduce motion.
    static constexpr int reducedMs = 120;

    explicit Motion(QObject* parent = nullptr);

    // The process-wide instance that QML sees; the app writes reduceMotion here.
    static Motion& shared();

    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

    QEasingCurve snap() const;
    int snapDuration() const;
    QEasingCurve reveal() const;
    int revealDuration() const;
    QEasingCurve settle() const;
    int settleDuration() const;
    QEasingCurve trackChange() const;
    int trackChangeDuration() const;
    QEasingCurve paneSwap() const;
    int paneSwapDuration() const;
    int reducedDuration() const { return reducedMs; }
    static QEasingCurve easeInOut();
    static QEasingCurve easeOut();

    // An ad-hoc spring: response in seconds, damping fraction as for the presets.
    Q_INVOKABLE QEasingCurve spring(double response, double dampingFraction) const;
    Q_INVOKABLE int springDuration(double response, double dampingFraction) const;

signals:
    void reduceMotionChanged();

private:
    struct Preset {
        QEasingCurve curve;
        int durationMs;
    };
    static const Preset& springPreset(int which);
    // An ad-hoc spring, sampled once per response and damping: sampling
    // scans the spring's settle, which a view that makes rows as it scrolls
    // would otherwise pay for every row it makes.
    const Preset& adHocSpring(double response, double dampingFraction) const;
    QEasingCurve pick(const Preset& preset) const;
    int pickDuration(const Preset& preset) const;

    bool reduceMotion_ = false;
    mutable std::map<std::pair<double, double>, Preset> adHocSprings_;
};

} // namespace larkspin
