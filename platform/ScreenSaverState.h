#pragma once

#include <QObject>

namespace larkspin {

// Whether the desktop's screen saver has blanked the screens. An
// implementation that cannot tell answers false and never emits.
class ScreenSaverState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScreenSaverState() override = default;

    virtual bool isActive() const = 0;

signals:
    void activeChanged(bool active);
};

} // namespace larkspin
