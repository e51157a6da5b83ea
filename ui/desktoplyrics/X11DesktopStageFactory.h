#pragma once

#include "desktoplyrics/DesktopStageWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QQmlEngine;

namespace larkspin {

class Clock;
class Screens;
class ScreenWindows;
class X11DesktopStageWindow;

// Makes each display's stage on an X11 desktop: an X11DesktopStageWindow with
// a DesktopLyricsTextRenderer's drawing inside, all drawn by one QML engine.
// Stages need a compositor, without which their transparent parts would
// cover the desktop in black. Since the stages lie above every window, any
// change in the window stacking raises the shown ones again.
class X11DesktopStageFactory final : public QObject, public DesktopStageFactory {
    Q_OBJECT
public:
    // Without an engine the factory makes one of its own for the first stage,
    // after beforeOwnEngine (which registers the app's view types, as every
    // engine needs before it reads the QML module); either engine must
    // outlive every stage made.
    X11DesktopStageFactory(Clock& clock, const Screens& screens, ScreenWindows& windows, QQmlEngine* engine = nullptr,
                           std::function<void()> beforeOwnEngine = {});
    ~X11DesktopStageFactory() override;

    QString unavailableReason() const override;
    Stage make(std::uint32_t displayID, const FrameRect& frame, double scale) override;

private:
    void raiseShownStages();
    QQmlEngine& engine();

    Clock& clock_;
    const Screens& screens_;
    QQmlEngine* givenEngine_;
    std::function<void()> beforeOwnEngine_;
    std::unique_ptr<QQmlEngine> ownEngine_;
    QList<QPointer<X11DesktopStageWindow>> stages_;
};

// Why no stage can be made on this desktop (not X11, no compositor, no
// window shapes), or empty when stages can be made.
QString desktopStagesUnavailableReason(const Screens& screens);

} // namespace larkspin
