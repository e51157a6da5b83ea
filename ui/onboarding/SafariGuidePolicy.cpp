/*
 * Builds the demo's event list from a table of step timings and answers per step which screen,
 * pointer position and caption belong to it. buildCycle() adds the durations up into times from
 * the start of the cycle, and cycle() keeps the result for the life of the program. The total must
 * equal cycleLength in the header, which is written by hand.
 */
#include "ui/onboarding/SafariGuidePolicy.h"

#include <algorithm>

namespace larkspin::SafariGuidePolicy {

namespace {

struct StepTiming {
    DemoStep step;
    Ms preClick; // 0: no click
    Ms dwell;    // after the click, or the whole step without one
};

// The steps last 1510, 900, 1350, 1850 and 1650 ms, together 7260. A change to a row, tickDelay or
// shortestRest may call for a new cycleLength.
constexpr StepTiming timings[] = {
    {DemoStep::enableExtension, Ms{820}, Ms{1350}}, {DemoStep::openYouTube, Ms{0}, Ms{900}},
    {DemoStep::openExtensionPrompt, Ms{880}, Ms{1350}}, {DemoStep::allowYouTube, Ms{980}, Ms{1850}},
    {DemoStep::connected, Ms{0}, Ms{1650}},
};
constexpr Ms tickDelay{160};
constexpr Ms shortestRest{320};

QList<Event> buildCycle()
{
    QList<Event> events;
    Ms t{0};
    for (const StepTiming& s : timings) {
        events.append({t, Event::Kind::enterStep, s.step});
        if (s.preClick == Ms{0}) {
            t += s.dwell;
            continue;
        }
        t += s.preClick;
        events.append({t, Event::Kind::click, s.step});
        // Only this step has a checkbox. It enters at 0, clicks at 820 and ticks at 980; the tick
        // delay comes on top of the step's dwell.
        if (s.step == DemoStep::enableExtension) {
            t += tickDelay;
            events.append({t, Event::Kind::tickCheckbox, s.step});
        }
        // The time before the click counts towards dwell, so only the remainder is added: 1350 -
        // 820 = 530 ms for the first step, which ends at 1510. shortestRest keeps the result of a
        // click in view should preClick come close to dwell.
        t += std::max(s.dwell - s.preClick, shortestRest);
    }
    return events;
}

} // namespace

DemoScreen screen(DemoStep step)
{
    switch (step) {
    case DemoStep::enableExtension: return DemoScreen::extensions;
    case DemoStep::connected: return DemoScreen::connected;
    default: return DemoScreen::browser;
    }
}

const QList<Event>& cycle()
{
    static const QList<Event> events = buildCycle();
    return events;
}

QPointF fallbackPointer(DemoStep step)
{
    switch (step) {
    case DemoStep::enableExtension: return {0.393, 0.404};
    case DemoStep::openYouTube: return {0.258, 0.158};
    case DemoStep::openExtensionPrompt: return {0.108, 0.122};
    case DemoStep::allowYouTube: return {0.515, 0.695};
    case DemoStep::connected: return {0.83, 0.16};
    }
    return {0.5, 0.5};
}

bool pointerVisible(DemoStep step)
{
    // The two steps named here are those with a preClick of 0 in timings; giving either one a
    // click means changing this too.
    return step != DemoStep::openYouTube && step != DemoStep::connected;
}

QString caption(DemoStep step)
{
    switch (step) {
    case DemoStep::enableExtension: return QStringLiteral("Turn on the Larkspin extension in Safari Settings");
    case DemoStep::openYouTube: return QStringLiteral("Open %1 in Safari").arg(QString::fromLatin1(youtubeDomain));
    case DemoStep::openExtensionPrompt: return QStringLiteral("Click the Larkspin icon in the Safari toolbar");
    case DemoStep::allowYouTube: return QString::fromUtf8("Choose \u201cAlways Allow on This Website\u201d");
    case DemoStep::connected: return QStringLiteral("Connected. Larkspin now controls YouTube");
    }
    return {};
}

} // namespace larkspin::SafariGuidePolicy
