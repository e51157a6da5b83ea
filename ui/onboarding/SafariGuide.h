#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/async/Clock.h"
#include "ui/onboarding/SafariGuidePolicy.h"

#include <QPointF>
#include <QString>

namespace larkspin {

// Plays the Safari setup guide's script (SafariGuidePolicy::cycle) on the
// injected clock: one timer for the next moment of the script and one for the
// end of a click's pulse, so it wakes only when the picture changes. Under
// reduce motion it stands still on the connected frame. Destroying it cancels
// both timers, so a card closed mid-step is never touched. Main thread.
class SafariGuide final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int activeStep READ activeStepIndex NOTIFY changed)
    Q_PROPERTY(QString screen READ screenName NOTIFY changed)
    Q_PROPERTY(bool clickPulse READ clickPulse NOTIFY changed)
    Q_PROPERTY(bool extensionTicked READ extensionTicked NOTIFY changed)
    Q_PROPERTY(bool pointerVisible READ pointerVisible NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // The extension's icon in the pictures: the application's icon from its
    // resources, "" when the build carries none (the views draw a stand-in).
    // Looked up on every read.
    Q_PROPERTY(QString appIcon READ appIcon NOTIFY changed)
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)

public:
    using DemoStep = SafariGuidePolicy::DemoStep;

    explicit SafariGuide(Clock& clock, QObject* parent = nullptr);
    ~SafariGuide() override;

    // The guide came on screen, or reduce motion changed while it shows:
    // starts the cycle from its first step (or the still frame).
    Q_INVOKABLE void start(bool reduceMotion);
    // The guide left the screen.
    Q_INVOKABLE void stop();
    // Where the pointer aims on a step whose target has not reported, as
    // fractions of the demo card.
    Q_INVOKABLE QPointF fallbackPointer(int step) const;

    DemoStep activeStep() const { return step_; }
    int activeStepIndex() const { return int(step_); }
    QString screenName() const;
    bool clickPulse() const { return clickPulse_; }
    bool extensionTicked() const { return extensionTicked_; }
    bool pointerVisible() const { return SafariGuidePolicy::pointerVisible(step_); }
    QString caption() const { return SafariGuidePolicy::caption(step_); }
    bool running() const { return next_.isActive(); }
    static QString appIcon();
    // The application's version, or "Unknown", then " from Larkspin".
    static QString versionLabel();

signals:
    void changed();

private:
    void scheduleNext();
    void play(const SafariGuidePolicy::Event& event);

    Clock& clock_;
    DemoStep step_ = DemoStep::enableExtension;
    bool clickPulse_ = false;
    bool extensionTicked_ = false;
    // The start of the running cycle and the index of its next event.
    Clock::TimePoint cycleStart_{};
    qsizetype nextEvent_ = 0;
    Clock::TimerHandle next_;
    // A click's pulse ends on its own time even when the loop stops.
    Clock::TimerHandle pulseEnd_;
};

} // namespace larkspin
