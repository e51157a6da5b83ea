import QtQuick
import Larkspin

// The lyrics pane's loading state: three dots that swell and fade in turn.
// They start small and faint and begin once they are on screen; they animate
// only while they are shown in a visible window.
Row {
    id: dots

    property bool animating: false
    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible
    readonly property bool running: animating && onScreen

    spacing: 6

    onOnScreenChanged: if (onScreen) animating = true
    Component.onCompleted: if (onScreen) animating = true

    Repeater {
        model: 3
        Rectangle {
            id: dot
            required property int index
            width: 6
            height: 6
            radius: 3
            color: Qt.rgba(1, 1, 1, 0.72)
            scale: 0.55
            opacity: 0.34

            SequentialAnimation {
                running: dots.running
                onStopped: {
                    dot.scale = 0.55
                    dot.opacity = 0.34
                }
                PauseAnimation { duration: dot.index * 180 }
                SequentialAnimation {
                    loops: Animation.Infinite
                    ParallelAnimation {
                        NumberAnimation { target: dot; property: "scale"; to: 1; duration: 620; easing: Motion.easeInOut }
                        NumberAnimation { target: dot; property: "opacity"; to: 1; duration: 620; easing: Motion.easeInOut }
                    }
                    ParallelAnimation {
                        NumberAnimation { target: dot; property: "scale"; to: 0.55; duration: 620; easing: Motion.easeInOut }
                        NumberAnimation { target: dot; property: "opacity"; to: 0.34; duration: 620; easing: Motion.easeInOut }
                    }
                }
            }
        }
    }
}
