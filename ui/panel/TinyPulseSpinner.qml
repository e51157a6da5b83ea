import QtQuick
import Larkspin
import Qt5Compat.GraphicalEffects

// The small dot that breathes in front of a loading text. It starts dim and
// begins to pulse once it is on screen; it stops whenever its window is hidden.
Item {
    id: root

    // False until the dot is shown; then it breathes between the two opacities.
    property bool pulse: false

    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible

    implicitWidth: 6
    implicitHeight: 6

    Component.onCompleted: pulse = true

    // The dot with its glow; the breathing fades both together. The glow is
    // a shader effect: without one the dot shows alone.
    Item {
        id: glow
        objectName: "pulseDot"
        anchors.fill: parent
        opacity: 0.38

        Rectangle {
            id: dot
            anchors.fill: parent
            radius: width / 2
            color: "white"
            visible: !Rendering.shaderEffects
        }

        Loader {
            anchors.fill: parent
            active: Rendering.shaderEffects
            sourceComponent: DropShadow {
                source: dot
                color: Qt.rgba(1, 1, 1, 0.3)
                radius: 2
                samples: 5
                horizontalOffset: 0
                verticalOffset: 0
            }
        }
    }

    SequentialAnimation {
        running: root.pulse && root.onScreen
        loops: Animation.Infinite
        NumberAnimation {
            target: glow; property: "opacity"; from: 0.38; to: 0.78; duration: 750
            easing: Motion.easeInOut
        }
        NumberAnimation {
            target: glow; property: "opacity"; from: 0.78; to: 0.38; duration: 750
            easing: Motion.easeInOut
        }
    }
}
