import QtQuick
import QtQuick.Window
import Larkspin

// The notch pill, hanging from the top centre of its window: the collapsed
// band, the lyric band and the open player stacked in a black shape of the
// state's size. NotchPlayerViewModel decides the state, the sizes and every
// action; this file draws and moves. Only the hit area takes the pointer:
// hover, a tap (the player), a press (the pill gives a little) and the
// context menu.
Item {
    id: root

    property QtObject model
    readonly property var vm: model

    Item {
        id: pill
        objectName: "notchPill"
        x: Math.round((root.width - width) / 2)
        clip: true
        transformOrigin: Item.Top
        scale: root.vm.bandPressed && !root.vm.reduceMotion ? 0.985 : 1
        Behavior on scale {
            NumberAnimation {
                duration: root.vm.reduceMotion ? 80 : Motion.snapDuration
                easing: root.vm.reduceMotion ? Motion.easeInOut : Motion.snap
            }
        }

        // The sizes move the way the model says the last change moves them.
        property real shownCornerRadius: 0
        property real shownTopRadius: 0
        Component.onCompleted: {
            width = root.vm.pillWidth
            height = root.vm.pillHeight
            shownCornerRadius = root.vm.cornerRadius
            shownTopRadius = root.vm.topRadius
        }
        Connections {
            target: root.vm
            function onPillChanged() {
                widthTween.go(root.vm.pillWidth, root.vm.widthAnimation)
                heightTween.go(root.vm.pillHeight, root.vm.stateAnimation)
                cornerTween.go(root.vm.cornerRadius, root.vm.stateAnimation)
                topTween.go(root.vm.topRadius, root.vm.stateAnimation)
            }
        }
        NotchTween { id: widthTween; target: pill; property: "width"; viewModel: root.vm }
        NotchTween { id: heightTween; target: pill; property: "height"; viewModel: root.vm }
        NotchTween { id: cornerTween; target: pill; property: "shownCornerRadius"; viewModel: root.vm }
        NotchTween { id: topTween; target: pill; property: "shownTopRadius"; viewModel: root.vm }

        NotchPillShape {
            anchors.fill: parent
            cornerRadius: pill.shownCornerRadius
            topRadius: pill.shownTopRadius
        }

        // Below the bands, so that their buttons take their own clicks and
        // everything else falls through to here.
        Item {
            id: hitArea
            objectName: "notchHitArea"
            x: root.vm.hitArea.x
            width: root.vm.hitArea.width
            height: pill.height

            HoverHandler {
                onHoveredChanged: hovered ? root.vm.hoverEntered() : root.vm.hoverExited()
            }
            TapHandler {
                acceptedButtons: Qt.LeftButton
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onPressedChanged: pressed ? root.vm.pressDown() : root.vm.pressUp()
                onTapped: root.vm.openPlayer()
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (point) => root.vm.openContextMenu(hitArea.mapToGlobal(point.position.x, point.position.y))
            }
        }

        NotchCollapsedBand {
            objectName: "collapsedBand"
            viewModel: root.vm
            width: pill.width
        }
        NotchLyricBand {
            objectName: "lyricBand"
            viewModel: root.vm
            width: pill.width
        }
        NotchExpandedRow {
            objectName: "expandedRow"
            viewModel: root.vm
            width: pill.width
        }
        // Layer 5: at Christmas a reindeer crosses the pill once per song change.
        Loader {
            objectName: "seasonalCrossing"
            active: root.vm.season === "christmas"
            y: root.vm.notchInset
            width: pill.width
            height: Math.max(pill.height - root.vm.notchInset, 0)
            sourceComponent: NotchCrossing {
                trigger: root.vm.cleanedTitle
                reduceMotion: root.vm.reduceMotion
                figureHeight: 13
                running: true
            }
        }

        SwipeHintView {
            objectName: "notchSwipeHint"
            anchors.fill: parent
            anchors.topMargin: root.vm.notchInset
            charge: root.vm.swipeCharge
            armed: root.vm.swipeArmed
            commitCount: root.vm.swipeCommitCount
            commitDirection: root.vm.swipeCommitDirection
            compact: true
        }
    }
}
