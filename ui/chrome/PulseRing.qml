import QtQuick
import Larkspin

// A white ring that swells out of a round button and fades, once per change
// of `tick`; invisible until the first change. Takes no pointer events.
Item {
    id: root

    property int tick: 0

    Rectangle {
        id: ring
        objectName: "pulseRing"
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.55)
        border.width: 1.2
        scale: 1.0
        opacity: 0
    }

    onTickChanged: pulse.restart()

    // Both tracks jump to their start, then ease to the end over 0.42 s along
    // a cubic that leaves and arrives at rest.
    ParallelAnimation {
        id: pulse
        SequentialAnimation {
            PropertyAction { target: ring; property: "scale"; value: 1.0 }
            NumberAnimation {
                target: ring; property: "scale"; to: 1.8; duration: 420
                easing.type: Easing.BezierSpline; easing.bezierCurve: [1 / 3, 0, 2 / 3, 1, 1, 1]
            }
        }
        SequentialAnimation {
            PropertyAction { target: ring; property: "opacity"; value: 0.6 }
            NumberAnimation {
                target: ring; property: "opacity"; to: 0; duration: 420
                easing.type: Easing.BezierSpline; easing.bezierCurve: [1 / 3, 0, 2 / 3, 1, 1, 1]
            }
        }
    }
}
