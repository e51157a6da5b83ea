import QtQuick
import QtQuick.Window
import Larkspin

// Three small bars standing on the bottom edge: they ripple while the song
// plays and their band is the one shown, and rest half transparent while it
// is paused. No timer runs while they stand still.
//
// Each frame of the pill costs the same whatever moved in it, so the bars
// take as few as still read as moving at their size: about 9 a second of
// their own, and while a title beside them scrolls they move with its steps
// (ten a second) instead (step()), so that the two share their frames.
Item {
    id: root

    property QtObject viewModel
    property bool active: false
    property bool shown: false
    property color tint: "white"
    readonly property bool reduceMotion: viewModel ? viewModel.reduceMotion : true
    readonly property bool moving: active && shown && !reduceMotion && windowShown
    readonly property bool windowShown: root.Window.window !== null && root.Window.window.visible
    property real seconds: 0

    width: 13
    height: 11

    Timer {
        id: ownTicks
        objectName: "levelBarsTimer"
        interval: 110
        repeat: true
        running: root.moving
        onTriggered: root.seconds = Date.now() / 1000
    }

    // A step of something else on screen: the bars move with it, and their
    // own ticks wait until it rests.
    function step() {
        if (!moving)
            return
        seconds = Date.now() / 1000
        ownTicks.restart()
    }

    Repeater {
        model: 3
        Rectangle {
            readonly property rect bar: root.viewModel ? root.viewModel.levelBar(index, root.width, root.height,
                                                                                  root.active, root.reduceMotion,
                                                                                  root.seconds)
                                                       : Qt.rect(0, 0, 0, 0)
            objectName: "levelBar" + index
            x: bar.x
            y: bar.y
            width: bar.width
            height: bar.height
            radius: 1.25
            color: root.tint
            opacity: root.viewModel ? root.viewModel.levelBarAlpha(root.active) : 0.5
        }
    }
}
