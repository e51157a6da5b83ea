import QtQuick
import Larkspin

// The frosted veil over the player while an in-app player loads, with a small
// glowing spinner. It never takes input: clicks reach the controls beneath.
Item {
    id: root

    property bool isAnimating: false

    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible

    Component.onCompleted: isAnimating = true

    VisualEffectView {
        anchors.fill: parent
        material: 22      // under-page background
        blendingMode: 1   // within window
        effectState: 1    // active
        opacity: 0.5
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(1, 1, 1, 0.03)
    }

    Column {
        id: stack
        objectName: "loadingSpinnerStack"
        anchors.centerIn: parent
        spacing: 8
        opacity: 0.4

        // A circular progress indicator: twelve spokes, the brightest one
        // stepping round.
        Item {
            id: indicator
            width: 32
            height: 32
            scale: 0.6
            opacity: 0.82

            Repeater {
                model: 12

                Rectangle {
                    required property int index
                    x: indicator.width / 2 - width / 2
                    y: 0
                    width: 3
                    height: 9
                    radius: 1.5
                    color: "white"
                    opacity: 0.25 + 0.75 * index / 11
                    transform: Rotation {
                        origin.x: 1.5
                        origin.y: indicator.height / 2
                        angle: index * 30
                    }
                }
            }

            RotationAnimation on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: root.onScreen
            }
        }
    }

    SequentialAnimation {
        running: root.isAnimating && root.onScreen
        loops: Animation.Infinite
        NumberAnimation {
            target: stack; property: "opacity"; from: 0.4; to: 1.0; duration: 800
            easing: Motion.easeInOut
        }
        NumberAnimation {
            target: stack; property: "opacity"; from: 1.0; to: 0.4; duration: 800
            easing: Motion.easeInOut
        }
    }
}
