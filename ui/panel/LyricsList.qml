import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The lyrics pane's scrolling list of every line. Rows are made lazily as
// they scroll into view, so a long song costs only the rows on screen; the
// list keeps the active line in the middle, gliding for small steps.
Item {
    id: root

    required property QtObject pane
    // The engine's published lyrics (a LyricsViewState).
    required property QtObject lyrics
    // The glide memory, kept for the life of the pane.
    required property QtObject glideBox

    readonly property int activeLine: lyrics.activeLineIndex
    // The last active line the list followed.
    property int shownLine: -1
    readonly property bool glides: glideBox.glidesFor(activeLine)
    readonly property bool reduceMotion: Motion.reduceMotion

    function centre(index, animated) {
        scroll.stop()
        if (index < 0 || index >= list.count)
            return
        // A small step glides to a row the list has already made; anything
        // else is placed at once.
        const row = animated ? list.itemAtIndex(index) : null
        if (!row) {
            list.positionViewAtIndex(index, ListView.Center)
            return
        }
        const top = list.originY - list.topMargin
        const bottom = Math.max(top, list.originY + list.contentHeight + list.bottomMargin - list.height)
        scroll.to = Math.min(Math.max(row.y + row.height / 2 - list.height / 2, top), bottom)
        list.followY = list.contentY
        scroll.start()
    }

    function rest() {
        shownLine = activeLine
        centre(root.pane.restingLine(activeLine), false)
    }

    onActiveLineChanged: {
        const how = pane.scrollFor(shownLine, activeLine)
        shownLine = activeLine
        if (how !== "none")
            centre(activeLine, how === "spring")
    }

    Connections {
        target: root.lyrics
        function onSongKeyChanged() { root.rest() }
    }

    Component.onCompleted: rest()

    // The pointer over the list, watched once for all its rows: the row under
    // it is the hovered one, also as the list moves beneath a resting pointer.
    // An area that takes no buttons: its place changes only when the pointer
    // moves, not each time Qt hands a resting pointer to it again.
    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
    readonly property int hoveredRow: pointer.containsMouse
                                      ? list.indexAt(pointer.mouseX + list.contentX, pointer.mouseY + list.contentY)
                                      : -1

    ListView {
        id: list
        objectName: "lyricsList"
        anchors.fill: parent
        model: root.lyrics.lines
        spacing: 11
        topMargin: 58
        bottomMargin: 58
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // No current item: the view would keep the first row made off
        // screen for it and resize an empty highlight after it, drawing
        // frames of nothing after every line.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        // A new set of lines comes back to the active one (or the first).
        onCountChanged: root.rest()

        layer.enabled: Rendering.shaderEffects
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: list.width
                height: list.height
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "transparent" }
                    GradientStop { position: 0.15; color: "black" }
                    GradientStop { position: 0.85; color: "black" }
                    GradientStop { position: 1.0; color: "transparent" }
                }
            }
        }

        delegate: LyricLineRow {
            required property int index
            required text
            // Without shader effects there is no mask: each row fades by
            // where its centre lies, over the mask's band. A band of the
            // panel's colour would not match a see-through backdrop.
            opacity: Rendering.shaderEffects
                     ? 1 : ArtworkLyrics.edgeFade(y - ListView.view.contentY + height / 2, ListView.view.height, 0.15)
            x: 10
            width: ListView.view.width - 20
            active: index === root.activeLine
            prominent: false
            hasDistance: root.activeLine >= 0
            distance: index - root.activeLine
            phase: root.activeLine
            glides: root.glides
            wipeClock: root.lyrics.wipe
            reduceMotion: root.reduceMotion
            tracksHover: false
            hovering: index === root.hoveredRow
            onTapped: root.pane.seekToLineAt(index)
        }

        // The glide's place for the list; the list itself moves only by
        // whole device pixels of it (FramePolicy), so the spring's tail
        // below a pixel draws no frames.
        property real followY: 0
        onFollowYChanged: {
            if (scroll.running)
                contentY = LyricDepth.stepped(followY, scroll.to, 1 / Screen.devicePixelRatio)
        }

        NumberAnimation {
            id: scroll
            target: list
            property: "followY"
            duration: Motion.springDuration(0.45, 1.0)
            easing: Motion.spring(0.45, 1.0)
            onFinished: list.contentY = to
        }
    }

    GlyphButton {
        objectName: "lyricsCollapse"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        symbol: "chevron.compact.down"
        size: 14
        weight: "semibold"
        color: Qt.rgba(1, 1, 1, 0.32)
        onClicked: root.pane.setExpanded(false)
    }
}
