import QtQuick
import Larkspin

// Four bars that dance while music plays. One repeating timer drives them,
// and only while the view and its window are on screen; each tick draws new
// levels and the bars ease to them.
Item {
    id: root

    // The height of a full bar.
    property real maxHeight: 10
    property var levels: [0.35, 0.6, 0.45, 0.7]

    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible

    implicitWidth: bars.implicitWidth
    implicitHeight: maxHeight

    // A level from 0.2 to 1.0, both ends included.
    function randomLevel() {
        return 0.2 + Math.floor(Math.random() * 10001) / 10000 * 0.8
    }

    Row {
        id: bars
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Repeater {
            // The bar count never changes after creation.
            model: root.levels.length

            Rectangle {
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: 3
                height: root.maxHeight * root.levels[index]
                radius: 1.5
                color: Qt.rgba(1, 1, 1, 0.65)

                Behavior on height {
                    NumberAnimation {
                        duration: 250
                        easing: Motion.easeInOut
                    }
                }
            }
        }
    }

    Timer {
        objectName: "waveformTimer"
        interval: 280
        repeat: true
        running: root.onScreen
        onTriggered: root.levels = root.levels.map(() => root.randomLevel())
    }
}
