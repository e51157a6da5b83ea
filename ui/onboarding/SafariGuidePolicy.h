#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <chrono>

// The Safari setup guide's loop as a script: what happens at which moment of
// its 7.26 s cycle, where the pointer aims when a screen has not reported its
// target, and what each step's caption says.
namespace larkspin::SafariGuidePolicy {

enum class DemoStep { enableExtension = 0, openYouTube = 1, openExtensionPrompt = 2, allowYouTube = 3, connected = 4 };
inline constexpr int stepCount = 5;

// The screen a step shows.
enum class DemoScreen { extensions, browser, connected };
DemoScreen screen(DemoStep step);

using Ms = std::chrono::milliseconds;
inline constexpr Ms cycleLength{7260};
inline constexpr Ms clickPulse{180};

// One moment of a cycle, counted from its start.
struct Event {
    enum class Kind { enterStep, click, tickCheckbox };
    Ms at{0};
    Kind kind = Kind::enterStep;
    DemoStep step = DemoStep::enableExtension;
    bool operator==(const Event&) const = default;
};
// The events of one cycle in time order; the next cycle starts at
// cycleLength with the checkbox unticked.
const QList<Event>& cycle();

// The pointer's aim as fractions of the demo card when the step's target
// has not reported where it is.
QPointF fallbackPointer(DemoStep step);
// The pointer shows only on the steps with a click.
bool pointerVisible(DemoStep step);
QString caption(DemoStep step);
inline constexpr const char* youtubeDomain = "youtube.com";

} // namespace larkspin::SafariGuidePolicy
