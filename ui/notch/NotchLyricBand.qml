import QtQuick
import Larkspin

// The lyric band, 38 points high: the 26-point cover, the line on display
// and the level bars. A new line rises in from 8 points below while the old
// one rises 11 points and fades away; under reduce motion both only fade.
Item {
    id: root

    property QtObject viewModel
    readonly property var vm: viewModel
    readonly property bool current: vm.state === NotchPlayerViewModel.Lyric
    readonly property real contentWidth: (vm.showArtwork ? 26 + 9 : 0) + vm.lyricTextWidth + 9 + 13

    visible: vm.hasShownLine && vm.showLyrics
    height: 38 + vm.notchInset
    opacity: current ? 1 : 0

    Behavior on opacity {
        id: fade
        StaggeredAnimation {
            delay: !root.vm.reduceMotion && fade.targetValue > 0 ? 40 : 0
            duration: root.vm.reduceMotion ? 140 : (fade.targetValue > 0 ? Motion.revealDuration : 100)
            easing: root.vm.reduceMotion ? Motion.easeInOut : (fade.targetValue > 0 ? Motion.reveal : Motion.easeOut)
        }
    }

    Item {
        id: row
        y: root.vm.notchInset
        x: (root.width - root.contentWidth) / 2
        width: root.contentWidth
        height: 38

        NotchCover {
            id: cover
            objectName: "lyricCover"
            visible: root.vm.showArtwork
            viewModel: root.vm
            width: 26
            height: 26
            cornerRadius: 6
            anchors.verticalCenter: parent.verticalCenter
        }

        Item {
            id: lane
            x: root.vm.showArtwork ? 26 + 9 : 0
            width: root.vm.lyricTextWidth
            height: parent.height

            Item {
                id: lineHolder
                anchors.fill: parent
                opacity: root.vm.hasVolumeLevel ? 0 : 1
                Behavior on opacity {
                    NumberAnimation { duration: root.vm.reduceMotion ? 140 : Motion.snapDuration; easing: root.vm.reduceMotion ? Motion.easeInOut : Motion.snap }
                }

                Text {
                    id: leaving
                    objectName: "leavingLyricLine"
                    width: parent.width
                    anchors.verticalCenter: parent.verticalCenter
                    opacity: 0
                    font: line.font
                    color: line.color
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    textFormat: Text.PlainText
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                }

                Text {
                    id: line
                    objectName: "lyricLine"
                    width: parent.width
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.vm.shownLine
                    font: Marquee.font(12.5, "medium", "rounded")
                    color: Qt.rgba(1, 1, 1, root.vm.playing ? 0.95 : 0.72)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    textFormat: Text.PlainText
                    // Down to 0.8 of its size before the tail is cut.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                }
            }

            NotchVolumeLevelRow {
                objectName: "lyricVolumeRow"
                viewModel: root.vm
                rowWidth: parent.width
                anchors.centerIn: parent
            }
        }

        NotchLevelBars {
            objectName: "lyricBars"
            viewModel: root.vm
            active: root.vm.playing
            shown: root.current
            tint: root.vm.barsTint
            x: lane.x + lane.width + 9
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    // A change of the line's identity replaces it, even with the same words.
    Connections {
        target: root.vm
        // What was shown before the change; taken once, not bound.
        property string lastIdentity
        property string lastLine
        Component.onCompleted: {
            lastIdentity = root.vm.shownIdentity
            lastLine = root.vm.shownLine
        }
        function onLyricChanged() {
            if (lastIdentity === root.vm.shownIdentity)
                return
            lastIdentity = root.vm.shownIdentity
            leaving.text = lastLine
            lastLine = root.vm.shownLine
            if (!root.visible || !root.current)
                return
            exit.restart()
            entrance.restart()
        }
    }

    ParallelAnimation {
        id: exit
        NumberAnimation {
            target: leaving; property: "anchors.verticalCenterOffset"
            from: 0; to: root.vm.reduceMotion ? 0 : -11
            duration: root.vm.reduceMotion ? 140 : 180
            easing.type: root.vm.reduceMotion ? Easing.InOutQuad : Easing.InQuad
        }
        NumberAnimation {
            target: leaving; property: "opacity"; from: 1; to: 0
            duration: root.vm.reduceMotion ? 140 : 180
            easing.type: root.vm.reduceMotion ? Easing.InOutQuad : Easing.InQuad
        }
    }

    SequentialAnimation {
        id: entrance
        ScriptAction {
            script: {
                line.opacity = 0
                line.anchors.verticalCenterOffset = root.vm.reduceMotion ? 0 : 8
            }
        }
        PauseAnimation { duration: root.vm.reduceMotion ? 0 : 130 }
        ParallelAnimation {
            NumberAnimation {
                target: line; property: "anchors.verticalCenterOffset"; to: 0
                duration: root.vm.reduceMotion ? 140 : Motion.snapDuration
                easing: root.vm.reduceMotion ? Motion.easeInOut : Motion.snap
            }
            NumberAnimation {
                target: line; property: "opacity"; to: 1
                duration: root.vm.reduceMotion ? 140 : Motion.snapDuration
                easing: root.vm.reduceMotion ? Motion.easeInOut : Motion.snap
            }
        }
    }
}
