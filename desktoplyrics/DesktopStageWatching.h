#pragma once

#include "core/FrameRect.h"
#include "desktoplyrics/DesktopLyricsStageRules.h"

#include <QHash>
#include <QList>

#include <cstdint>
#include <functional>

namespace larkspin {

// The stage watcher as the desktop-lyrics controller sees it: the session and
// per-display facts that decide whether a stage may show, and callbacks when
// they change. Main thread only.
class DesktopStageWatching {
public:
    struct DisplayFacts {
        bool isMirrored = false;
        bool isAsleep = false;
        bool fullScreen = false;
        double coveredFraction = 0; // compared exactly

        bool operator==(const DisplayFacts&) const = default;
    };

    virtual ~DesktopStageWatching() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual DesktopLyricsStageRules::SessionFacts sessionFacts() const = 0;
    virtual DisplayFacts displayFacts(std::uint32_t displayID) const = 0;
    // A display reconfiguration is under way.
    virtual bool reconfiguring() const = 0;
    // One coverage look now, without follow-ups.
    virtual void look() = 0;

    // Set once by the controller, each holding it weakly.
    std::function<void()> onChange = [] {};
    std::function<void()> onReconfigureBegin = [] {};
    std::function<void()> onWake = [] {};
    // Each display's text rectangle, bottom-left coordinates.
    std::function<QHash<std::uint32_t, FrameRect>()> coverageFrames = [] { return QHash<std::uint32_t, FrameRect>{}; };
    // After every applied look: the frames (bottom-left coordinates) of the
    // other windows a stage must leave uncovered, top-most last.
    std::function<void(const QList<FrameRect>&)> onWindows = [](const QList<FrameRect>&) {};
};

} // namespace larkspin
