import QtQuick
import Larkspin

// The collapsed pill's band, 24 points high: the 18-point cover, the title
// (scrolling while the song plays) and the level bars. It gets out of the
// way fast when the pill opens and snaps back when it closes.
Item {
    id: root

    property QtObject viewModel
    readonly property var vm: viewModel
    readonly property bool current: vm.state === NotchPlayerViewModel.Collapsed
    readonly property bool titled: !(vm.showLyrics && vm.ribbonShowing)
    readonly property real coverEnd: vm.showArtwork ? 14 + 18 : 14
    readonly property real barsX: width - 14 - 13

    height: 24 + vm.notchInset
    opacity: current ? 1 : 0

    Behavior on opacity {
        id: fade
        NumberAnimation {
            duration: root.vm.reduceMotion ? 140 : (fade.targetValue > 0 ? Motion.snapDuration : 100)
            easing: root.vm.reduceMotion ? Motion.easeInOut : (fade.targetValue > 0 ? Motion.snap : Motion.easeOut)
        }
    }

    Item {
        id: row
        y: root.vm.notchInset
        width: root.width
        height: 24
        // The lean follows the fingers and springs back when they lift.
        transform: Translate {
            x: root.vm.swipeLean
            Behavior on x {
                enabled: !root.vm.swipeTracking
                NumberAnimation { duration: Motion.settleDuration; easing: Motion.settle }
            }
        }

        // Without the title the cover, its 10-point gap and the bars sit
        // together in the middle.
        readonly property real groupX: (width - (root.vm.showArtwork ? 18 + 10 + 13 : 13)) / 2

        NotchCover {
            objectName: "collapsedCover"
            visible: root.vm.showArtwork
            viewModel: root.vm
            x: root.titled ? 14 : row.groupX
            width: 18
            height: 18
            cornerRadius: 4.5
            anchors.verticalCenter: parent.verticalCenter
        }

        Item {
            id: titleBlock
            objectName: "collapsedTitleBlock"
            visible: root.titled
            width: root.vm.titleWidth
            height: parent.height
            // The spaces on either side of the title share what is left,
            // as long as there is a cover before it.
            x: root.vm.showArtwork
               ? root.coverEnd + 10 + Math.max((root.barsX - 10 - root.coverEnd - 10 - width) / 2, 0)
               : 14

            NotchMarqueeText {
                id: collapsedTitle
                objectName: "collapsedTitle"
                width: parent.width
                height: parent.height
                text: root.vm.displayTitle
                // Nothing scrolls in a band that has faded out.
                animated: root.vm.playing && root.current
                opacity: root.vm.hasVolumeLevel ? 0 : 1
                Behavior on opacity {
                    NumberAnimation { duration: root.vm.reduceMotion ? 140 : Motion.snapDuration; easing: root.vm.reduceMotion ? Motion.easeInOut : Motion.snap }
                }
            }
            NotchVolumeLevelRow {
                objectName: "collapsedVolumeRow"
                viewModel: root.vm
                rowWidth: parent.width
                anchors.centerIn: parent
            }
        }

        // The bars move with the title's steps while it scrolls.
        Connections {
            target: collapsedTitle
            function onOffsetChanged() { bars.step() }
        }

        NotchLevelBars {
            id: bars
            objectName: "collapsedBars"
            viewModel: root.vm
            active: root.vm.playing
            shown: root.current
            tint: root.vm.barsTint
            x: root.titled ? root.barsX : row.groupX + (root.vm.showArtwork ? 18 + 10 : 0)
            anchors.verticalCenter: parent.verticalCenter
        }

        // A new song's bars grow in from 0.6 of their size, or only fade in
        // under reduce motion.
        Connections {
            target: root.vm
            // The title the bars belong to; taken once, not bound.
            property string lastTitle
            Component.onCompleted: lastTitle = root.vm.cleanedTitle
            function onSongChanged() {
                if (lastTitle === root.vm.cleanedTitle)
                    return
                lastTitle = root.vm.cleanedTitle
                if (root.current)
                    barsEntrance.restart()
            }
        }
        ParallelAnimation {
            id: barsEntrance
            NumberAnimation {
                target: bars; property: "opacity"; from: 0; to: 1
                duration: root.vm.reduceMotion ? 140 : Motion.snapDuration
                easing: root.vm.reduceMotion ? Motion.easeInOut : Motion.snap
            }
            NumberAnimation {
                target: bars; property: "scale"; from: root.vm.reduceMotion ? 1 : 0.6; to: 1
                duration: root.vm.reduceMotion ? 140 : Motion.snapDuration
                easing: root.vm.reduceMotion ? Motion.easeInOut : Motion.snap
            }
        }
    }
}
