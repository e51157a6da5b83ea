/*
 * Reads the screens afresh from Qt at each call to screens() and keeps no list of its own. What it
 * does keep is one pending flag, through which Qt's separate screen signals are gathered into a
 * single changed() on a later turn of the event loop.
 */
#include "ui/desktoplyrics/QtDesktopScreenList.h"

#include "core/async/NextTurn.h"
#include "desktoplyrics/DesktopLyricsDisplay.h"
#include "ui/chrome/ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace larkspin {

QtDesktopScreenList::QtDesktopScreenList(QObject* parent)
    : DesktopScreenList(parent)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        // A screen that arrives later needs its own geometry connection, as the constructor's loop
        // has only met those present then.
        watch(screen);
        changeSoon();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &QtDesktopScreenList::changeSoon);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &QtDesktopScreenList::changeSoon);
}

QList<DesktopScreen> QtDesktopScreenList::screens() const
{
    QList<QScreen*> ordered = QGuiApplication::screens();
    // The primary screen is put in front only if it was in the list, so it neither appears twice
    // nor is added as null.
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary && ordered.removeOne(primary)) {
        ordered.prepend(primary);
    }
    const double primaryHeight = ScreenGeometry::primaryHeight();
    QList<DesktopScreen> out;
    for (QScreen* screen : ordered) {
        out.append(DesktopScreen{
            .displayID = DesktopLyricsDisplay::displayID(screen->name(), screen->serialNumber()),
            .name = screen->name(),
            .frame = FrameRect::fromQt(QRectF(screen->geometry()), primaryHeight),
            .visibleFrame = ScreenGeometry::visibleFrame(*screen),
            .safeAreaTop = 0,
            .scale = screen->devicePixelRatio(),
        });
    }
    return out;
}

void QtDesktopScreenList::watch(QScreen* screen)
{
    // Qt drops this connection when the screen is destroyed, so removal needs no counterpart.
    connect(screen, &QScreen::geometryChanged, this, &QtDesktopScreenList::changeSoon);
}

void QtDesktopScreenList::changeSoon()
{
    if (changePending_) {
        return;
    }
    changePending_ = true;
    onNextTurn(this, [this] {
        // Cleared before the signal, so that a change arising while the listeners run schedules
        // another turn.
        changePending_ = false;
        emit changed();
    });
}

} // namespace larkspin
