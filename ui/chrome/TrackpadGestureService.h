#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>
#include <QString>

#include "core/async/Clock.h"
#include "platform/Haptics.h"

#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace larkspin {

class TrackpadScrollFilter;

// One scroll event as the gesture service reads it, taken from the window
// system by TrackpadScrollFilter. Deltas are in points, with the sign of the
// content's scrolling: +dx towards the next track, +dy lowers the volume.
struct GestureScrollEvent {
    enum class Phase { none, began, changed, ended, cancelled };

    QWindow* window = nullptr;
    // Pixel-exact deltas (a touchpad); a plain mouse wheel has none.
    bool precise = false;
    // The inertial tail after the fingers lift.
    bool momentum = false;
    Phase phase = Phase::none;
    double dx = 0;
    double dy = 0;
};

// Two-finger scrolling over the player turned into two gestures: a long,
// clearly horizontal swipe skips to the next or previous track when the
// fingers lift, and a clearly vertical slide sets the volume (160 points for
// the whole range). Publishes the live values the swipe hint, the volume
// read-out and the panel draw from. Knows nothing of players or windows: the
// six callbacks, fixed at creation, answer for them. Every wait is on the
// injected clock. Main thread.
class TrackpadGestureService : public QObject {
    Q_OBJECT
    Q_PROPERTY(double liveTravel READ liveTravel NOTIFY liveTravelChanged)
    Q_PROPERTY(double charge READ charge NOTIFY chargeChanged)
    Q_PROPERTY(bool armed READ armed NOTIFY armedChanged)
    Q_PROPERTY(bool isTracking READ isTracking NOTIFY isTrackingChanged)
    Q_PROPERTY(int commitCount READ commitCount NOTIFY commitCountChanged)
    Q_PROPERTY(bool hasVolumeLevel READ hasVolumeLevel NOTIFY volumeLevelChanged)
    Q_PROPERTY(double volumeLevel READ volumeLevelOrZero NOTIFY volumeLevelChanged)
    // Read when commitCount changes: true when the last commit went back.
    Q_PROPERTY(bool lastWasPrevious READ lastWasPrevious NOTIFY commitCountChanged)

public:
    enum class Direction { next, previous };

    struct Callbacks {
        // Events over this window are gesture input.
        std::function<bool(QWindow*)> isGestureWindow;
        // Gestures are switched on.
        std::function<bool()> isEnabled;
        std::function<void()> onNext;
        std::function<void()> onPrevious;
        // The level a slide over this window starts from; none forbids a slide.
        std::function<std::optional<double>(QWindow*)> volumeBase;
        // A new level chosen by a slide.
        std::function<void(double)> onVolumeChange;
    };

    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    static constexpr double travelFactor = 0.25;
    static constexpr double travelLimit = 18;
    static constexpr double commitDistance = 60;
    static constexpr double dominanceRatio = 1.5;
    static constexpr double axisDecisionDistance = 12;
    static constexpr double slideSpan = 160;
    static constexpr Clock::Duration sendInterval{40};
    static constexpr double sendStep = 0.004;
    static constexpr Clock::Duration swipeSpacing{650};
    static constexpr Clock::Duration linger{900};

    TrackpadGestureService(Clock& clock, Callbacks callbacks, Haptics haptics, LogFunction log,
                           QObject* parent = nullptr);
    ~TrackpadGestureService() override;

    // A stand-in with the initial values whose callbacks do nothing, on the
    // run's clock; never started.
    static std::unique_ptr<TrackpadGestureService> inert(Clock& clock, QObject* parent = nullptr);

    // Starts reading the application's scroll events; later calls do nothing.
    // There is no stop: the one real instance lives as long as the application.
    void start();
    bool isStarted() const { return filter_ != nullptr; }

    // Every scroll event of the application passes through here.
    void observe(const GestureScrollEvent& event);

    double liveTravel() const { return liveTravel_; }
    double charge() const { return charge_; }
    bool armed() const { return armed_; }
    bool isTracking() const { return isTracking_; }
    int commitCount() const { return commitCount_; }
    std::optional<double> volumeLevel() const { return volumeLevel_; }
    bool hasVolumeLevel() const { return volumeLevel_.has_value(); }
    double volumeLevelOrZero() const { return volumeLevel_.value_or(0); }
    Direction lastDirection() const { return lastDirection_; }
    bool lastWasPrevious() const { return lastDirection_ == Direction::previous; }

signals:
    void liveTravelChanged();
    void chargeChanged();
    void armedChanged();
    void isTrackingChanged();
    void commitCountChanged();
    void volumeLevelChanged();

private:
    enum class Axis { undecided, horizontal, vertical };

    void began(QWindow* window);
    void changed(double dx, double dy);
    void ended();
    void cancelled();
    void reset();
    void decideAxisIfNeeded();
    void slideVolume(bool final);
    void scheduleVolumeLinger();
    void lingerIfShowing();
    void fireIfSwipe(double dx, double dy);
    bool enabled() const;
    void setVolumeLevel(std::optional<double> level);
    void setArmed(bool value);
    void setTracking(bool value);
    void setLiveTravel(double value);
    void setCharge(double value);

    Clock& clock_;
    Callbacks callbacks_;
    Haptics haptics_;
    LogFunction log_;
    std::unique_ptr<TrackpadScrollFilter> filter_;

    double liveTravel_ = 0;
    double charge_ = 0;
    bool armed_ = false;
    bool isTracking_ = false;
    int commitCount_ = 0;
    std::optional<double> volumeLevel_;
    Direction lastDirection_ = Direction::next;

    double accumulatedX_ = 0;
    double accumulatedY_ = 0;
    bool tracking_ = false;
    // Clock milliseconds of the last committed swipe and volume send; none before the first.
    std::optional<std::int64_t> lastFire_;
    std::optional<std::int64_t> lastVolumeSend_;
    Axis axis_ = Axis::undecided;
    std::optional<double> volumeStart_;
    std::optional<double> volumeSent_;
    bool volumeEdgeHapticGiven_ = false;
    Clock::TimerHandle volumeLinger_;
    bool armedInternal_ = false;
    bool firedArmedHaptic_ = false;
};

} // namespace larkspin
