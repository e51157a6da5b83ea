import QtQuick
import Larkspin

// Four bars that dance while music plays. One repeating timer drives them,
// and only while the view and its window are on screen; each tick draws new
// levels and the bars ease to them. The ease goes in `easeSteps` whole-point
// steps rather than as a per-frame animation: each frame redraws the whole
// window (with a software renderer on many desktops), and bars 10 points
// tall show no more than that.
Item {
    id: root

    // The height of a full bar.
    property real maxHeight: 10
    property var levels: [0.35, 0.6, 0.45, 0.7]
    // The heights drawn, in whole points, on their way to `levels`.
    property var heights: []
    readonly property int easeSteps: 2
    readonly property int easeMs: 250

    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible

    Component.onCompleted: heights = levels.map(level => Math.round(maxHeight * level))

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
                height: root.heights[index]
                radius: 1.5
                color: Qt.rgba(1, 1, 1, 0.65)
            }
        }
    }

    Timer {
        objectName: "waveformTimer"
        interval: 280
        repeat: true
        running: root.onScreen
        onTriggered: {
            ease.from = root.heights
            root.levels = root.levels.map(() => root.randomLevel())
            ease.step = 0
            ease.restart()
        }
    }

    Timer {
        id: ease
        property var from: []
        property int step: 0
        interval: root.easeMs / root.easeSteps
        repeat: true
        running: false
        onTriggered: {
            step += 1
            // Ease in and out: slow at both ends.
            const t = step / root.easeSteps
            const eased = t * t * (3 - 2 * t)
            root.heights = root.levels.map((level, i) => Math.round(from[i] + (root.maxHeight * level - from[i]) * eased))
            if (step >= root.easeSteps)
                stop()
        }
    }
}
