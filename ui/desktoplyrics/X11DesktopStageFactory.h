#pragma once

#include "desktoplyrics/DesktopStageWindow.h"
#include "ui/desktoplyrics/DesktopStageWindowPolicy.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace larkspin {

class Clock;
class Screens;
class ScreenWindows;
class X11DesktopStageWindow;

// Makes each display's stage on an X11 desktop: an X11DesktopStageWindow with
// a DesktopLyricsCinemaRenderer's layers inside, drawn by a
// DesktopLyricsStageItem.
// Stages need a compositor, without which their transparent parts would
// cover the desktop in black. Each stage lies below the other windows where
// the window manager keeps windows there; elsewhere above them all, and then
// any change in the window stacking raises the shown ones again. The log
// tells which, once per change.
class X11DesktopStageFactory final : public QObject, public DesktopStageFactory {
    Q_OBJECT
public:
    // log takes the renderers' lines ("desktop: line 3 late=12ms").
    X11DesktopStageFactory(Clock& clock, const Screens& screens, ScreenWindows& windows,
                           std::function<void(const QString& line)> log = {});
    ~X11DesktopStageFactory() override;

    QString unavailableReason() const override;
    Stage make(std::uint32_t displayID, const FrameRect& frame, double scale) override;

private:
    DesktopStageWindowPolicy::Layering currentLayering();
    void raiseShownStages();

    Clock& clock_;
    const Screens& screens_;
    std::function<void(const QString& line)> log_;
    QList<QPointer<X11DesktopStageWindow>> stages_;
    QString layeringLogged_;
};

// Why no stage can be made on this desktop (on Wayland: no desktop layers;
// on X11: no compositor, no window shapes; anything else), or empty when
// stages can be made.
QString desktopStagesUnavailableReason(const Screens& screens);

} // namespace larkspin
