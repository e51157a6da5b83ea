#pragma once

#include "core/PlayerState.h"
#include "ui/chrome/SeasonalPolicy.h"
#include "ui/notch/NotchGeometry.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace larkspin {

// What the controller hands the pill on every placement; the pill keeps its
// own state (hover, peek, the shown line) across changes of these.
struct NotchViewInputs {
    double minWidth = 0;   // the housing's width; 0 on Linux
    double notchInset = 0; // the housing band's height; 0 on Linux
    bool showArtwork = true;
    std::optional<QString> lyricLine;
    QString lyricIdentity;
    bool showLyrics = false;
    double lyricContentWidth = 0;
    bool peekOnTrackChange = true;
    std::optional<SeasonalPolicy::Season> season;

    bool operator==(const NotchViewInputs&) const = default;
};

// The notch pill as its controller sees it: inputs in, the state it is about
// to take out, before it animates, so the window can grow first.
class NotchPillView {
public:
    virtual ~NotchPillView() = default;

    virtual void setInputs(const NotchViewInputs& inputs) = 0;
    virtual void setDisplayState(const PlayerState& state) = 0;
    virtual NotchState state() const = 0;
    virtual void setOnStateChange(std::function<void(NotchState)> onStateChange) = 0;
    // The view came on screen: it takes the current line, commits and asks
    // for its cover's tint.
    virtual void shown() = 0;
    // The QObject QML binds to.
    virtual QObject* qmlModel() = 0;
};

} // namespace larkspin
