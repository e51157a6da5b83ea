#pragma once

#include "desktoplyrics/DesktopScreen.h"

class QScreen;

namespace larkspin {

// The screens Qt knows, the primary one first and the others in Qt's order.
// A screen that comes or goes, a new primary screen or a screen's new
// geometry emits changed() once per turn of the event loop, however many of
// them one reconfiguration brings. Needs a QGuiApplication.
class QtDesktopScreenList final : public DesktopScreenList {
    Q_OBJECT
public:
    explicit QtDesktopScreenList(QObject* parent = nullptr);

    QList<DesktopScreen> screens() const override;

private:
    void watch(QScreen* screen);
    void changeSoon();

    bool changePending_ = false;
};

} // namespace larkspin
