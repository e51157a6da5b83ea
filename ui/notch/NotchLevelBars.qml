import QtQuick
import QtQuick.Window
import Larkspin

// Three small bars standing on the bottom edge: they ripple at 24 frames a
// second while the song plays and their band is the one shown, and rest
// half transparent while it is paused. No timer runs while they stand still.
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
        objectName: "levelBarsTimer"
        interval: 42
        repeat: true
        running: root.moving
        onTriggered: root.seconds = Date.now() / 1000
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
