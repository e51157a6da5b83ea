import QtQuick
import Larkspin

// The trackpad volume slide's level, laid over a title or lyric line while
// the slide shows one: the speaker symbol and a thin track with the level.
// Never takes input and is no part of the accessible tree.
Item {
    id: root

    property QtObject viewModel
    property real rowWidth: 40
    readonly property bool showing: viewModel ? viewModel.hasVolumeLevel : false
    readonly property real level: viewModel ? viewModel.volumeLevel : 0
    readonly property bool reduceMotion: viewModel ? viewModel.reduceMotion : true

    width: Math.max(rowWidth, 40)
    height: 16
    enabled: false
    Accessible.ignored: true
    opacity: showing ? 1 : 0
    scale: showing || reduceMotion ? 1 : 0.94

    Behavior on opacity {
        NumberAnimation { duration: root.reduceMotion ? 140 : Motion.snapDuration; easing: root.reduceMotion ? Motion.easeInOut : Motion.snap }
    }
    Behavior on scale {
        NumberAnimation { duration: root.reduceMotion ? 140 : Motion.snapDuration; easing: root.reduceMotion ? Motion.easeInOut : Motion.snap }
    }

    Item {
        id: speaker
        width: 14
        height: parent.height
        Symbol {
            objectName: "volumeSymbol"
            anchors.centerIn: parent
            name: root.viewModel ? root.viewModel.volumeSymbol : "speaker.slash.fill"
            size: 10
            weight: "semibold"
            color: Qt.rgba(1, 1, 1, 0.95)
        }
    }

    Item {
        id: track
        x: speaker.width + 7
        width: Math.max(root.width - x, 0)
        height: 3
        anchors.verticalCenter: parent.verticalCenter

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.22)
        }
        Rectangle {
            objectName: "volumeLevelFill"
            width: Math.max(track.width * root.level, 3)
            height: parent.height
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.95)
            Behavior on width {
                NumberAnimation { duration: 50 }
            }
        }
    }
}
