#pragma once

#include "desktoplyrics/DesktopStageWindow.h"

#include <QString>

#include <functional>

namespace larkspin {

class Clock;

// Makes each display's stage on a Wayland desktop whose compositor offers the
// desktop's layers: a WaylandDesktopStageWindow on the bottom layer, which
// the compositor keeps below every window, with a
// DesktopLyricsCinemaRenderer's layers inside.
class WaylandDesktopStageFactory final : public DesktopStageFactory {
public:
    // log takes the renderers' lines ("desktop: line 3 late=12ms").
    explicit WaylandDesktopStageFactory(Clock& clock, std::function<void(const QString& line)> log = {});

    QString unavailableReason() const override;
    Stage make(std::uint32_t displayID, const FrameRect& frame, double scale) override;

private:
    Clock& clock_;
    std::function<void(const QString& line)> log_;
};

// Why no stage can be made on this Wayland desktop, or empty when stages can
// be made.
QString waylandStagesUnavailableReason();

} // namespace larkspin
