import QtQuick
import Larkspin

// The favourite button's Halloween drift: on each song change (`trigger`)
// the content fades ghost-like twice and floats 4 points up and back, 2.15 s
// in all (GhostMotion's tracks). Under reduce motion it never moves, nor
// while it is hidden (a layout's other heart), where no one would see it.
// Put the button inside it, already framed.
Item {
    id: root

    property string trigger: ""
    property bool reduceMotion: false
    default property alias content: holder.data

    // Time into the current drift; at its end (the resting values) between drifts.
    property real elapsed: GhostMotion.driftSeconds
    readonly property string effectiveTrigger: reduceMotion ? "" : trigger

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    // The trigger's first value, however its binding settles, is no change.
    property bool ready: false
    Component.onCompleted: ready = true

    onEffectiveTriggerChanged: {
        if (!ready)
            return
        // An empty trigger is the season's end: no drift plays for it.
        if (reduceMotion || !visible || effectiveTrigger === "") {
            drift.stop()
            elapsed = GhostMotion.driftSeconds
        } else {
            drift.restart()
        }
    }

    Item {
        id: holder
        objectName: "ghostDriftContent"
        anchors.fill: parent
        opacity: GhostMotion.driftOpacityAt(root.elapsed)
        transform: Translate { y: GhostMotion.driftLiftAt(root.elapsed) }
    }

    NumberAnimation {
        id: drift
        objectName: "ghostDrift"
        target: root
        property: "elapsed"
        from: 0
        to: GhostMotion.driftSeconds
        duration: GhostMotion.driftSeconds * 1000
    }
}
