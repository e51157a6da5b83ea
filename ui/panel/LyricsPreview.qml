import QtQuick
import Larkspin

// The lyrics pane's three-line preview: the previous, the active and the
// next line, and the hint that more lies above. The catcher over it takes
// every scroll and click and opens the list. Its rows therefore never see a
// tap of their own: seeking by a tap is the list's (and the artwork
// overlay's), and the preview's rows are given none.
Item {
    id: root

    required property QtObject pane
    // The engine's published lyrics (a LyricsViewState).
    required property QtObject lyrics

    readonly property var texts: pane.previewTexts
    readonly property bool reduceMotion: Motion.reduceMotion
    // Each change of the active line animates the rows: the active row's
    // swap and the neighbours it pushes aside. A critically damped spring of
    // 0.45 s; a plain 0.2 s ease-in-out under reduce motion (not the shorter
    // one that stands in for the shared springs).
    readonly property int lineChangeDuration: reduceMotion ? 200 : Motion.springDuration(0.45, 1.0)
    readonly property var lineChangeEasing: reduceMotion ? Motion.easeInOut : Motion.spring(0.45, 1.0)

    Column {
        id: outer
        anchors.centerIn: parent
        width: parent.width
        spacing: 12

        Column {
            id: rows
            width: parent.width
            spacing: 10
            // A new active line of another height moves the next row.
            move: Transition {
                NumberAnimation {
                    properties: "y"
                    duration: root.lineChangeDuration
                    easing: root.lineChangeEasing
                }
            }

            LyricDepthAtRest {
                id: previousRest
                width: rows.width
                distance: -1
                LyricLineRow {
                    objectName: "previewPrevious"
                    width: rows.width
                    heldTilt: previousRest.depth.tilt
                    text: root.texts[0]
                    active: false
                    prominent: true
                    wipeClock: root.lyrics.wipe
                    reduceMotion: root.reduceMotion
                }
            }

            LyricCompactActiveSwap {
                objectName: "previewActive"
                width: rows.width
                key: root.pane.previewKey
                duration: root.lineChangeDuration
                easing: root.lineChangeEasing
                text: root.texts[1]
                wipeClock: root.lyrics.wipe
                reduceMotion: root.reduceMotion
            }

            LyricDepthAtRest {
                id: nextRest
                width: rows.width
                distance: 1
                LyricLineRow {
                    objectName: "previewNext"
                    width: rows.width
                    heldTilt: nextRest.depth.tilt
                    text: root.texts[2]
                    active: false
                    prominent: true
                    wipeClock: root.lyrics.wipe
                    reduceMotion: root.reduceMotion
                }
            }
        }

        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "chevron.compact.up"
            size: 14
            weight: "semibold"
            color: Qt.rgba(1, 1, 1, 0.3)
        }
    }

    ScrollExpandDetector {
        objectName: "previewCatcher"
        anchors.fill: parent
        onExpand: root.pane.setExpanded(true)
    }
}
