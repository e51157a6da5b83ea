import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The lyrics over the expanded cover: a centred list that keeps the active
// line in the middle, the active line wiping as it is sung and the others
// fainter and smaller the further they are from it; a click on a synced line
// seeks there. With nothing to list, or while the host has a status line,
// one short sentence instead. The rules are ArtworkLyrics'; the lyrics are
// the engine's, read through `view` (a LyricsViewState).
Item {
    id: root
    objectName: "artworkLyricsOverlay"

    required property QtObject view
    // The host's status sentence replaces the lyrics while present, even
    // when it is empty.
    property bool hasStatusLine: false
    property string statusLine: ""
    readonly property bool reduceMotion: Motion.reduceMotion
    // The spring the list scrolls and the rows restyle with, sampled once
    // for all of them.
    readonly property var spring: Motion.spring(ArtworkLyrics.springResponse, ArtworkLyrics.springDampingFraction)
    readonly property int springMs: Motion.springDuration(ArtworkLyrics.springResponse,
                                                          ArtworkLyrics.springDampingFraction)

    // A click on line `index`; the host decides whether it seeks.
    signal lineClicked(int index)

    // A new song replaces the whole content, fading from one to the next.
    PanelIdentitySwap {
        id: swap
        objectName: "artworkLyricsSwap"
        anchors.fill: parent
        // Every change of song fades. The swap reads the animation key as
        // the key changes: the key follows it, so it is always the new one.
        animationKey: ArtworkLyrics.identity(root.view.hasSongKey, root.view.songKey)
        key: animationKey
        duration: root.reduceMotion ? 0 : ArtworkLyrics.songSwapMs
        delegate: contentForm
    }

    Component {
        id: contentForm

        Item {
            width: swap.width
            height: swap.height

            readonly property bool showsLines: ArtworkLyrics.showsLines(root.hasStatusLine, root.view.lineCount)

            Text {
                objectName: "artworkLyricsSentence"
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                visible: !parent.showsLines
                text: ArtworkLyrics.sentence(root.hasStatusLine, root.statusLine, root.view.lineCount,
                                             root.view.status)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 6
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                // 11.5 points, at the nearest whole pixel as every label here.
                font: Marquee.font(11.5, "semibold", "rounded")
                color: Qt.rgba(1, 1, 1, 0.7)
            }

            Loader {
                anchors.fill: parent
                active: parent.showsLines
                sourceComponent: lyricsScroll
            }
        }
    }

    Component {
        id: lyricsScroll

        Item {
            id: scroller

            ListView {
                id: list
                objectName: "artworkLyricsList"
                anchors.fill: parent
                // Rows scrolled past the cover's edges must not show outside the panel.
                clip: true
                model: root.view.lines
                spacing: 16
                // Rows are made as they come into view: a long song costs
                // what the screen shows.
                cacheBuffer: 0
                boundsBehavior: Flickable.StopAtBounds
                // Clear spacers let the first and the last line reach the middle.
                header: Item { width: list.width; height: 110 }
                footer: Item { width: list.width; height: 110 }
                delegate: lyricLine

                // Where shader effects run, the list fades out under a mask;
                // elsewhere each row fades itself by its place (edgeFade).
                layer.enabled: Rendering.shaderEffects
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: list.width
                        height: list.height
                        gradient: Gradient {
                            GradientStop { position: 0; color: "transparent" }
                            GradientStop { position: 0.12; color: "black" }
                            GradientStop { position: 0.88; color: "black" }
                            GradientStop { position: 1; color: "transparent" }
                        }
                    }
                }

                property bool placed: false
                // The view moves to its start as it completes: a place taken
                // before that would be lost.
                property bool completed: false

                // The spring's place for the view; the view itself moves
                // only by whole device pixels of it (FramePolicy), so
                // the spring's tail below a pixel draws no frames.
                property real followY: 0
                onFollowYChanged: {
                    if (follow.running)
                        contentY = LyricDepth.stepped(followY, follow.to, 1 / Screen.devicePixelRatio)
                }

                // Centres `row`, at once or with the spring.
                function centre(row, animated) {
                    follow.stop()
                    const from = contentY
                    forceLayout()
                    // A row in view is measured where it lies; one further
                    // off is laid out by the view first.
                    const shown = itemAtIndex(row)
                    if (shown !== null) {
                        const to = ArtworkLyrics.centredContentY(shown.y, shown.height, height, originY, contentHeight)
                        if (!animated) {
                            contentY = to
                            return
                        }
                        followY = from
                        follow.to = to
                        follow.start()
                        return
                    }
                    positionViewAtIndex(row, ListView.Center)
                    if (!animated)
                        return
                    const to = contentY
                    contentY = from
                    followY = from
                    follow.to = to
                    follow.start()
                }

                // The first appearance opens on the active line (or the
                // first) without animation, once the list has its size: the
                // rows' heights follow its width.
                function place() {
                    if (placed || !completed || width <= 0 || height <= 0)
                        return
                    const row = ArtworkLyrics.firstAppearanceRow(root.view.activeLineIndex, count)
                    if (row < 0)
                        return
                    placed = true
                    centre(row, false)
                }
                onWidthChanged: place()
                onHeightChanged: place()
                onCountChanged: place()
                Component.onCompleted: {
                    completed = true
                    place()
                }

                NumberAnimation {
                    id: follow
                    target: list
                    property: "followY"
                    easing: root.spring
                    duration: root.springMs
                    onFinished: list.contentY = to
                }

                Connections {
                    target: root.view
                    function onActiveLineIndexChanged() {
                        if (!list.placed)
                            return
                        const index = root.view.activeLineIndex
                        const how = ArtworkLyrics.scrollOnActiveChange(index, list.count, root.reduceMotion)
                        if (how !== "none")
                            list.centre(index, how === "spring")
                    }
                }
            }
        }
    }

    Component {
        id: lyricLine

        Item {
            id: row
            required property int index
            required property string text

            readonly property var style: ArtworkLyrics.rowStyle(root.view.isSynced, index, root.view.activeLineIndex)
            readonly property string shown: ArtworkLyrics.displayText(text)
            readonly property real edge: Rendering.shaderEffects
                ? 1 : ArtworkLyrics.edgeFade(y - ListView.view.contentY + height / 2, ListView.view.height)

            objectName: "artworkLyricRow" + index
            x: 22
            width: ListView.view.width - 44
            height: style.wipe && wipe.item ? wipe.item.implicitHeight : plain.implicitHeight
            opacity: edge

            Text {
                id: plain
                objectName: "artworkLyricPlain"
                width: parent.width
                visible: !row.style.wipe
                text: row.shown
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.family: Typography.rounded
                font.pixelSize: 15
                font.weight: Typography.weight("medium")
                color: "white"
                // The restyling springs these; the row draws them in whole
                // levels of opacity and device pixels at its edges.
                property real shownOpacity: row.style.opacity
                property real shownScale: row.style.scale
                opacity: LyricDepth.stepped(shownOpacity, row.style.opacity, LyricDepth.opacityLevel)
                scale: LyricDepth.stepped(shownScale, row.style.scale, 2 / Math.max(1, width * Screen.devicePixelRatio))
                Behavior on shownOpacity {
                    enabled: !root.reduceMotion
                    NumberAnimation { easing: root.spring; duration: root.springMs }
                }
                Behavior on shownScale {
                    enabled: !root.reduceMotion
                    NumberAnimation { easing: root.spring; duration: root.springMs }
                }
            }

            // Only the active row wipes; the others make no wipe at all.
            Loader {
                id: wipe
                width: parent.width
                active: row.style.wipe
                sourceComponent: LyricWipeText {
                    objectName: "artworkLyricWipe"
                    width: wipe.width
                    text: row.shown
                    font.family: Typography.rounded
                    font.pixelSize: 15
                    font.weight: Typography.weight("semibold")
                    dimOpacity: 0.7
                    brightOpacity: 0.98
                    lineLimit: 0
                    clock: root.view.wipe
                    reduceMotion: root.reduceMotion
                }
            }

            // The whole row takes the click; only synced lines seek.
            MouseArea {
                objectName: "artworkLyricRowArea"
                anchors.fill: parent
                enabled: root.view.isSynced
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: root.lineClicked(row.index)
            }
        }
    }
}
