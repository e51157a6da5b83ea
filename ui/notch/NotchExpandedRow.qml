import QtQuick
import Larkspin

// The open pill, 56 points high: heart and cover, then the title and
// artist, then the transport buttons, revealed tier after tier from above
// and leaning with a trackpad swipe.
Item {
    id: root

    property QtObject viewModel
    readonly property var vm: viewModel
    readonly property bool current: vm.state === NotchPlayerViewModel.Expanded

    height: 56 + vm.notchInset

    Row {
        id: row
        x: 14
        y: root.vm.notchInset
        height: 56

        NotchStaggerTier {
            objectName: "heartTier"
            visible: root.vm.showArtwork
            order: 0
            revealed: root.current
            reduceMotion: root.vm.reduceMotion
            lean: root.vm.swipeLean
            leanFollowsFingers: root.vm.swipeTracking
            width: 18 + 8
            height: 56

            NotchHeartButton {
                objectName: "notchHeart"
                visible: root.vm.hasTrack
                heart: root.vm.heart
                reduceMotion: root.vm.reduceMotion
                tint: root.vm.coverTint
                y: (56 - height) / 2
                onToggled: root.vm.toggleFavourite()
            }
            // Without a song the heart's place stays empty.
            Item {
                objectName: "heartSpace"
                visible: !root.vm.hasTrack
                width: 18
                height: 18
                y: (56 - height) / 2
            }
        }

        NotchStaggerTier {
            objectName: "coverTier"
            visible: root.vm.showArtwork
            order: 0
            revealed: root.current
            reduceMotion: root.vm.reduceMotion
            lean: root.vm.swipeLean
            leanFollowsFingers: root.vm.swipeTracking
            width: 40 + 10
            height: 56

            NotchCover {
                objectName: "expandedCover"
                viewModel: root.vm
                width: 40
                height: 40
                cornerRadius: 10
                y: 8
            }
        }

        NotchStaggerTier {
            objectName: "titleTier"
            order: 1
            revealed: root.current
            reduceMotion: root.vm.reduceMotion
            lean: root.vm.swipeLean
            leanFollowsFingers: root.vm.swipeTracking
            width: root.vm.titleColumnWidth
            height: 56

            Column {
                id: column
                width: root.vm.titleColumnWidth
                spacing: 1
                anchors.verticalCenter: parent.verticalCenter
                opacity: root.vm.hasVolumeLevel ? 0 : 1
                Behavior on opacity {
                    NumberAnimation { duration: root.vm.reduceMotion ? 140 : Motion.snapDuration; easing: root.vm.reduceMotion ? Motion.easeInOut : Motion.snap }
                }

                NotchMarqueeText {
                    objectName: "expandedTitle"
                    width: column.width
                    text: root.vm.displayTitle
                    animated: root.vm.playing && root.current
                }
                NotchMarqueeText {
                    objectName: "expandedArtist"
                    visible: root.vm.artist !== ""
                    width: column.width
                    text: root.vm.artist
                    fontSize: 10.5
                    fontWeight: "medium"
                    animated: root.vm.playing && root.current
                    opacity: 0.7
                }
            }
            NotchVolumeLevelRow {
                objectName: "expandedVolumeRow"
                viewModel: root.vm
                rowWidth: root.vm.titleColumnWidth
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        NotchStaggerTier {
            objectName: "transportTier"
            order: 2
            revealed: root.current
            reduceMotion: root.vm.reduceMotion
            lean: root.vm.swipeLean
            leanFollowsFingers: root.vm.swipeTracking
            width: 12 + 74
            height: 56

            Row {
                x: 12
                width: 74
                spacing: 7
                anchors.verticalCenter: parent.verticalCenter

                NotchTransportButton {
                    objectName: "previousButton"
                    systemName: "backward.end.fill"
                    size: 10
                    reduceMotion: root.vm.reduceMotion
                    bounceTrigger: root.vm.swipePrevTick
                    onClicked: root.vm.previousTrack()
                }
                NotchTransportButton {
                    objectName: "playPauseButton"
                    systemName: root.vm.playPauseSymbol
                    size: 12
                    reduceMotion: root.vm.reduceMotion
                    onClicked: root.vm.togglePlayback()
                }
                NotchTransportButton {
                    objectName: "nextButton"
                    systemName: "forward.end.fill"
                    size: 10
                    reduceMotion: root.vm.reduceMotion
                    bounceTrigger: root.vm.swipeNextTick
                    onClicked: root.vm.nextTrack()
                }
            }
        }
    }
}
