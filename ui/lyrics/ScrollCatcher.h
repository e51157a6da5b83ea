#pragma once

#include <QObject>

namespace larkspin {

// What the lyrics preview's catcher has gathered of the scrolling over it
// (ScrollCatcherPolicy); ScrollExpandDetector feeds it the wheel events.
class ScrollCatcher : public QObject {
    Q_OBJECT
    Q_PROPERTY(double accumulated READ accumulated NOTIFY accumulatedChanged)

public:
    using QObject::QObject;

    double accumulated() const { return accumulated_; }
    // A wheel event's vertical deltas and whether it ends its gesture or momentum.
    Q_INVOKABLE void wheel(double pixelDeltaY, double angleDeltaY, bool gestureEnded);

signals:
    void accumulatedChanged();
    void scrolled();

private:
    double accumulated_ = 0;
};

} // namespace larkspin
