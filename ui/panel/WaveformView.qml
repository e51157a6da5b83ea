import QtQuick
import Larkspin

// Four bars that dance while music plays. One repeating timer drives them,
// and only while the view and its window are on screen; each tick draws new
// levels and the bars ease to them. The ease goes in `easeSteps` whole-point
// steps rather than as a per-frame animation: each frame redraws the whole
// window (with a software renderer on many desktops), and bars 10 points
// tall show no more than that. While something beside them steps on screen
// (a scrolling title), the ease moves with its steps instead (step()), so
// that the two share their frames, and its own steps wait until that rests.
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

    readonly property real barWidth: 3
    readonly property real barSpacing: 3

    implicitWidth: levels.length * (barWidth + barSpacing) - barSpacing
    implicitHeight: maxHeight

    // A level from 0.2 to 1.0, both ends included.
    function randomLevel() {
        return 0.2 + Math.floor(Math.random() * 10001) / 10000 * 0.8
    }

    // The bars stand at fixed places in a box of the full height, each
    // centred on its own, rather than in a Row: a Row takes the tallest bar's
    // height and lays itself out in the next frame's polish, which moved it
    // then and so asked for a second frame a few milliseconds after each
    // step, drawing nothing new.
    Item {
        id: bars
        objectName: "waveformBars"
        width: root.implicitWidth
        height: root.maxHeight
        anchors.verticalCenter: parent.verticalCenter

        Repeater {
            // The bar count never changes after creation.
            model: root.levels.length

            Rectangle {
                required property int index
                x: index * (root.barWidth + root.barSpacing)
                anchors.verticalCenter: parent.verticalCenter
                width: root.barWidth
                height: root.heights[index]
                radius: root.barWidth / 2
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
            ease.startedAt = Date.now()
            ease.ownSteps = 0
            root.levels = root.levels.map(() => root.randomLevel())
            ease.restart()
        }
    }

    // A step of something else on screen: the bars take the ease's heights
    // of this moment with it.
    function step() {
        if (!ease.running)
            return
        ease.moveOn(0)
        if (ease.running)
            ease.restart()
    }

    Timer {
        id: ease
        property var from: []
        property real startedAt: 0
        // Its own steps so far: the last one ends the ease even if the timer
        // came a little early.
        property int ownSteps: 0
        interval: root.easeMs / root.easeSteps
        repeat: true
        running: false
        onTriggered: {
            ownSteps += 1
            moveOn(ownSteps / root.easeSteps)
        }

        // The heights at this moment of the ease (at least `least` of it),
        // slow at both ends; at its end the levels themselves, and the ease
        // stops.
        function moveOn(least) {
            const t = Math.min(1, Math.max(least, (Date.now() - startedAt) / root.easeMs))
            const eased = t * t * (3 - 2 * t)
            root.heights = root.levels.map((level, i) => Math.round(from[i] + (root.maxHeight * level - from[i]) * eased))
            if (t >= 1)
                stop()
        }
    }
}
