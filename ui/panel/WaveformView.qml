import QtQuick
import Larkspin

// Four bars that dance while music plays. One repeating timer drives them,
// and only while the view and its window are on screen; each tick draws new
// levels and the bars ease to them. The ease goes in `easeSteps` whole-point
// steps rather than as a per-frame animation: each frame is a turn of the
// window's render loop, and bars 10 points tall show no more than that.
// While something beside them steps on screen (a scrolling title), the bars
// move with its steps instead (step()), so that the two share their frames:
// a tick that falls due is taken at the next such step, and the bars' own
// timers wait past it, waking the program only should those steps stop.
Item {
    id: root

    // The height of a full bar.
    property real maxHeight: 10
    property var levels: [0.35, 0.6, 0.45, 0.7]
    // The heights drawn, in whole points, on their way to `levels`.
    property var heights: []
    readonly property int easeSteps: 2
    readonly property int easeMs: 250
    readonly property int tickMs: 280
    // When the next tick is due (Date.now()), on the ticks' own beat, so
    // that ticks taken at another view's steps keep their rate.
    property double nextTickAt: 0
    // How long past a due tick the bars' own timer waits for the step that
    // takes it: more than the scrolling title's 67 ms between steps.
    readonly property int pacedSlack: 100

    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible

    Component.onCompleted: {
        heights = levels.map(level => Math.round(maxHeight * level))
        nextTickAt = Date.now() + tickMs
    }
    onOnScreenChanged: {
        if (onScreen) {
            tickTimer.interval = tickMs
            nextTickAt = Date.now() + tickMs
        }
    }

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

    StepTimer {
        id: tickTimer
        objectName: "waveformTimer"
        interval: root.tickMs
        repeat: true
        running: root.onScreen
        // Back on the beat after waiting for a step that did not come.
        onTriggered: {
            const now = Date.now()
            root.tick(now)
            interval = Math.max(1, root.nextTickAt - now)
        }
    }

    // New levels, and the ease to them from the heights drawn now. The next
    // tick keeps the beat unless it fell more than a tick behind.
    function tick(now) {
        ease.from = heights
        ease.startedAt = now
        ease.ownSteps = 0
        levels = levels.map(() => randomLevel())
        nextTickAt += tickMs
        if (nextTickAt <= now)
            nextTickAt = now + tickMs
        ease.restart()
    }

    // A step of something else on screen: the bars take with it the tick
    // due by now, or else the ease's own step due by now, so that the ease
    // shows the same `easeSteps` pictures whether it is paced or not.
    function step() {
        if (!tickTimer.running)
            return
        const now = Date.now()
        if (now >= nextTickAt) {
            tick(now)
        } else if (ease.running) {
            const due = Math.min(root.easeSteps, Math.floor((now - ease.startedAt) * root.easeSteps / root.easeMs))
            if (due > ease.ownSteps) {
                ease.ownSteps = due
                ease.moveOn(due / root.easeSteps)
            }
            if (ease.running)
                ease.restart()
        }
        tickTimer.interval = nextTickAt - now + pacedSlack
        tickTimer.restart()
    }

    StepTimer {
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
        // stops. Heights that did not move are not set again: each bar
        // set anew is drawn anew.
        function moveOn(least) {
            const t = Math.min(1, Math.max(least, (Date.now() - startedAt) / root.easeMs))
            const eased = t * t * (3 - 2 * t)
            const next = root.levels.map((level, i) => Math.round(from[i] + (root.maxHeight * level - from[i]) * eased))
            if (next.some((h, i) => h !== root.heights[i]))
                root.heights = next
            if (t >= 1)
                stop()
        }
    }
}
