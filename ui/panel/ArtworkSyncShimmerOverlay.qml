import QtQuick
import Larkspin

// A light band that sweeps across a cover while the cover is brought up to
// date. The caller clips it to the cover's shape; it never takes input. Under
// reduce motion only the faint wash shows and nothing moves.
Item {
    id: root

    property real phase: -1.1

    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(1, 1, 1, 0.05)
    }

    Rectangle {
        objectName: "shimmerBand"
        width: root.width
        height: root.height
        x: root.phase * 130
        rotation: -18
        opacity: Motion.reduceMotion ? 0 : 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.22) }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0) }
        }
    }

    NumberAnimation on phase {
        from: -1.1
        to: 1.1
        duration: 950
        loops: Animation.Infinite
        easing.type: Easing.Linear
        running: root.onScreen && !Motion.reduceMotion
    }
}
