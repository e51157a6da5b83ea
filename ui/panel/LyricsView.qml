import QtQuick
import Larkspin

// The panel's lyrics pane: the top bar, the seek row, the lyrics and the
// transport, with the timing offset's badge over the top edge. Dragging its
// bare parts moves the panel. The pane's model decides; this file places.
Item {
    id: root
    objectName: "lyricsView"

    // The player view's model: previous, play or pause and next are its own.
    required property QtObject model
    readonly property QtObject pane: model.lyricsPane
    readonly property QtObject lyrics: model.lyrics.view

    // The list's glide memory lives as long as the pane: new on every entry.
    property QtObject glideBox: LyricGlideBox {}
    Connections {
        target: root.pane
        function onEntryChanged() { root.glideBox = glideComponent.createObject(root) }
    }
    Component {
        id: glideComponent
        LyricGlideBox {}
    }

    WindowDragHandle {
        anchors.fill: parent
    }

    HoverTracking {
        onHoverChanged: inside => root.pane.setHovered(inside)
    }

    Column {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 6
        anchors.bottomMargin: 12

        LyricsTopBar {
            objectName: "lyricsTopBar"
            width: column.width
            height: 30
            pane: root.pane
        }

        Item { width: 1; height: 7 }

        LyricsSeekRow {
            objectName: "lyricsSeekRow"
            width: column.width
            pane: root.pane
        }

        Item { width: 1; height: 8 }

        LyricsContent {
            id: content
            objectName: "lyricsContent"
            width: column.width
            // Whatever the bars leave; at least what the content asks for.
            height: Math.max(implicitHeight, column.height - 30 - 7 - 14 - 8 - 4 - 30)
            pane: root.pane
            lyrics: root.lyrics
            glideBox: root.glideBox
        }

        Item { width: 1; height: 4 }

        Row {
            objectName: "lyricsTransport"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 30
            spacing: 26

            LyricsTransportButton {
                objectName: "lyricsPrevious"
                anchors.verticalCenter: parent.verticalCenter
                systemName: "backward.end.fill"
                emphasized: false
                enabled: !root.pane.transportDisabled
                onClicked: root.model.transport.previous()
            }
            LyricsTransportButton {
                objectName: "lyricsPlayPause"
                anchors.verticalCenter: parent.verticalCenter
                systemName: root.pane.isPlaying ? "pause.fill" : "play.fill"
                emphasized: true
                onClicked: root.model.transport.performPlayPause()
            }
            LyricsTransportButton {
                objectName: "lyricsNext"
                anchors.verticalCenter: parent.verticalCenter
                systemName: "forward.end.fill"
                emphasized: false
                enabled: !root.pane.transportDisabled
                onClicked: root.model.transport.next()
            }
        }
    }

    // The timing offset's badge, for a moment after each offset key.
    Rectangle {
        objectName: "lyricsOffsetBadge"
        anchors.top: parent.top
        anchors.topMargin: 4
        anchors.horizontalCenter: parent.horizontalCenter
        width: badgeRow.implicitWidth + 22
        height: badgeRow.implicitHeight + 10
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.55)
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.14)
        opacity: root.pane.offsetBadgeVisible ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: 200; easing: Motion.easeInOut }
        }

        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 5

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "timer"
                size: 9
                weight: "semibold"
                color: Qt.rgba(1, 1, 1, 0.95)
            }
            Text {
                objectName: "lyricsOffsetLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: root.pane.offsetLabel
                color: Qt.rgba(1, 1, 1, 0.95)
                font.family: Typography.digits
                font.pixelSize: 10
                font.weight: Typography.weight("semibold")
            }
        }
    }
}
