#pragma once

#include <QObject>

namespace larkspin {

// The desktop's own animation setting, which is where this system keeps the
// user's wish for less motion. An implementation that cannot read it
// answers false (motion stays on) and never emits.
class DesktopAnimations : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopAnimations() override = default;

    // True when the desktop has its animations switched off.
    virtual bool reduceMotion() const = 0;

signals:
    void reduceMotionChanged(bool reduceMotion);
};

} // namespace larkspin
