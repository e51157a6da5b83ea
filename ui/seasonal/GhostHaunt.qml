import QtQuick
import Larkspin

// A small ghost rising through the cover in Halloween week: on appearing, on
// each song change and every 31 s while playing (GhostPeek), in a lane of its
// own, 4.15 s a flight (GhostMotion's tracks). Under reduce motion one still
// ghost peeks up from the lower left. Fill the cover with it; the parent clips.
Item {
    id: root

    property string trigger: ""
    property bool playing: false
    property bool reduceMotion: false

    readonly property real side: 0.14 * Math.min(width, height)
    // Time into the current flight; at its end (invisible) between flights.
    property real flight: GhostMotion.flightSeconds

    onReduceMotionChanged: flightAnimation.complete()

    GhostPeek {
        id: peek
        objectName: "ghostPeek"
        trigger: root.trigger
        playing: root.playing
        reduceMotion: root.reduceMotion
        onSent: flightAnimation.restart()
    }

    GhostFigure {
        id: ghost
        objectName: "hauntGhost"
        readonly property real frameX: root.reduceMotion ? 0.08 * root.width
            : (root.width - root.side) * peek.lane + GhostMotion.flightSwayAt(root.flight)
        readonly property real frameY: root.reduceMotion ? root.height - 0.9 * root.side
            : (root.height - 1.18 * root.side) * GhostMotion.flightRiseAt(root.flight)
        x: frameX - margin
        y: frameY - margin
        width: root.side + 2 * margin
        height: 1.18 * root.side + 2 * margin
        opacity: root.reduceMotion ? 0.7 : GhostMotion.flightOpacityAt(root.flight)
        scale: root.reduceMotion ? 1 : GhostMotion.flightScaleAt(root.flight)
        visible: opacity > 0
    }

    NumberAnimation {
        id: flightAnimation
        objectName: "ghostFlight"
        target: root
        property: "flight"
        from: 0
        to: GhostMotion.flightSeconds
        duration: GhostMotion.flightSeconds * 1000
    }
}
