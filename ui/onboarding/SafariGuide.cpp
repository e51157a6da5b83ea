/*
 * Plays the events of SafariGuidePolicy::cycle() one at a time, as a chain of single timers.
 * start() enters the first step by hand and calls scheduleNext(), whose timer plays the event at
 * nextEvent_, moves the index on and schedules again. Due times are counted from cycleStart_, so
 * small delays do not add up within a cycle. stop() breaks the chain but leaves the current step
 * in place.
 */
#include "ui/onboarding/SafariGuide.h"

#include <QCoreApplication>
#include <QFile>

namespace larkspin {

using namespace SafariGuidePolicy;

SafariGuide::SafariGuide(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock)
{
}

SafariGuide::~SafariGuide() = default;

void SafariGuide::start(bool reduceMotion)
{
    // Cancelling first keeps a repeated start() from leaving an older chain pending.
    next_.cancel();
    if (reduceMotion) {
        step_ = DemoStep::connected;
        extensionTicked_ = true;
        emit changed();
        return;
    }
    step_ = DemoStep::enableExtension;
    extensionTicked_ = false;
    cycleStart_ = clock_.now();
    // The cycle's first event is entering its first step, done above.
    nextEvent_ = 1;
    // Scheduled before the signal, so that listeners reading running() already see true.
    scheduleNext();
    emit changed();
}

void SafariGuide::stop()
{
    // The still frame of reduce motion has no timer, so stopping it changes nothing and sends no
    // signal.
    if (!next_.isActive()) {
        return;
    }
    next_.cancel();
    emit changed();
}

QPointF SafariGuide::fallbackPointer(int step) const
{
    // The step arrives as a plain int from the QML, so it is checked before the cast to the enum.
    if (step < 0 || step >= stepCount) {
        return {0.5, 0.5};
    }
    return SafariGuidePolicy::fallbackPointer(DemoStep(step));
}

QString SafariGuide::appIcon()
{
    static const QString resource = QStringLiteral(":/larkspin/AppIcon-256.png");
    // QFile wants the ":/" form of a resource path while the QML wants a URL, so "qrc" is put in
    // front only in the result.
    return QFile::exists(resource) ? QStringLiteral("qrc") + resource : QString();
}

QString SafariGuide::versionLabel()
{
    const QString version = QCoreApplication::applicationVersion();
    return (version.isEmpty() ? QStringLiteral("Unknown") : version) + QStringLiteral(" from Larkspin");
}

QString SafariGuide::screenName() const
{
    switch (screen(step_)) {
    case DemoScreen::extensions: return QStringLiteral("extensions");
    case DemoScreen::browser: return QStringLiteral("browser");
    case DemoScreen::connected: return QStringLiteral("connected");
    }
    return {};
}

void SafariGuide::scheduleNext()
{
    const QList<Event>& events = cycle();
    // Past the last event the next cycle begins, with the checkbox unticked.
    const bool wraps = nextEvent_ >= events.size();
    const Clock::TimePoint due = wraps ? cycleStart_ + cycleLength : cycleStart_ + events[nextEvent_].at;
    next_ = clock_.after(std::chrono::duration_cast<Clock::Duration>(due - clock_.now()), [this, wraps] {
        if (wraps) {
            // From now rather than from the planned time: a cycle that wakes
            // late (a suspended machine) starts afresh instead of catching up.
            cycleStart_ = clock_.now();
            nextEvent_ = 0;
            extensionTicked_ = false;
        }
        play(cycle()[nextEvent_]);
        ++nextEvent_;
        scheduleNext();
        emit changed();
    });
}

void SafariGuide::play(const Event& event)
{
    switch (event.kind) {
    case Event::Kind::enterStep:
        step_ = event.step;
        break;
    case Event::Kind::click:
        clickPulse_ = true;
        // The pulse has its own timer because other events fall within it: the checkbox is ticked
        // 160 ms after its click, while the pulse lasts 180 ms.
        pulseEnd_ = clock_.after(SafariGuidePolicy::clickPulse, [this] {
            clickPulse_ = false;
            emit changed();
        });
        break;
    case Event::Kind::tickCheckbox:
        extensionTicked_ = true;
        break;
    }
}

} // namespace larkspin
