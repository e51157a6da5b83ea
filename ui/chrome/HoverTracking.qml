import QtQuick
import Larkspin

// Reports whether the pointer is over its parent, whatever the window's focus
// or activation: fills the parent, never takes clicks, and calls
// hoverChanged only on a real change plus once for the first known state. A
// tracker without size or without a window never reports. It also reports
// after it gains a window or a size, so a control that appears under a
// resting pointer learns it is hovered without any pointer movement.
Item {
    id: root

    signal hoverChanged(bool inside)

    // Nothing reported yet while undefined.
    property var lastReported: undefined

    readonly property bool measurable: width > 0 && height > 0 && Window.window !== null

    anchors.fill: parent

    function report(inside) {
        if (!measurable || lastReported === inside)
            return
        lastReported = inside
        hoverChanged(inside)
    }

    HoverHandler {
        id: handler
        enabled: root.measurable
        onHoveredChanged: root.report(hovered)
    }

    function presenceCheck() {
        report(handler.hovered)
    }

    // The presence check runs on a later turn, after the layout settles, on
    // a timer of the tracker's own rather than Qt.callLater: a tracker in a
    // list row the list lets go of before that turn must not be called.
    Timer {
        id: presenceTimer
        interval: 0
        onTriggered: root.presenceCheck()
    }
    onMeasurableChanged: if (measurable) presenceTimer.restart()
    Component.onCompleted: if (measurable) presenceTimer.restart()
}
