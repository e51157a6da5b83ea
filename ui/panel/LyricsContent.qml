import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The middle of the lyrics pane, as the pane's model chooses it: loading,
// the failure with Try again, the no-lyrics face with Back, the three-line
// preview or the scrolling list of every line.
Item {
    id: root

    required property QtObject pane
    // The engine's published lyrics (a LyricsViewState).
    required property QtObject lyrics
    // The list's glide memory (a LyricGlideBox), one per pane.
    required property QtObject glideBox

    readonly property string content: pane.content

    // Opening the list from the preview, or folding it back, brings the new
    // face in over 0.26 s (at once under reduce motion).
    property string lastContent: content
    property real faceOpacity: 1
    onContentChanged: {
        const swap = (content === "list" && lastContent === "preview")
                     || (content === "preview" && lastContent === "list")
        lastContent = content
        if (swap && !Motion.reduceMotion)
            faceEase.restart()
    }
    NumberAnimation {
        id: faceEase
        target: root
        property: "faceOpacity"
        from: 0
        to: 1
        duration: 260
        easing: Motion.easeInOut
    }

    // The height this content asks for; the popover lets it fill what it is given.
    implicitHeight: content === "list" ? 168
                    : content === "preview" ? 118
                    : content === "notFound" ? 80 : 82

    component StateButton: Rectangle {
        id: button
        property string title
        property real fontSize: 10
        property real alpha: 0.9
        property real padX: 10
        property real padY: 5
        signal clicked()
        implicitWidth: label.implicitWidth + 2 * padX
        implicitHeight: label.implicitHeight + 2 * padY
        color: Qt.rgba(1, 1, 1, 0.13)
        Text {
            id: label
            anchors.centerIn: parent
            text: button.title
            color: Qt.rgba(1, 1, 1, button.alpha)
            font.family: Typography.rounded
            font.pixelSize: button.fontSize
            font.weight: Typography.weight("semibold")
        }
        MouseArea {
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }

    Column {
        objectName: "lyricsLoading"
        anchors.centerIn: parent
        visible: root.content === "loading"
        spacing: 11

        LyricsLoadingDots {
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Loading lyrics"
            color: Qt.rgba(1, 1, 1, 0.58)
            font.family: Typography.rounded
            font.pixelSize: 12
            font.weight: Typography.weight("semibold")
        }
    }

    Column {
        objectName: "lyricsFailure"
        anchors.centerIn: parent
        visible: root.content === "failure"
        spacing: 8

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Couldn\u2019t load lyrics"
            color: Qt.rgba(1, 1, 1, 0.72)
            font.family: Typography.rounded
            font.pixelSize: 12
            font.weight: Typography.weight("semibold")
            maximumLineCount: 1
        }
        StateButton {
            objectName: "lyricsTryAgain"
            anchors.horizontalCenter: parent.horizontalCenter
            title: "Try again"
            radius: 6
            onClicked: root.pane.retry()
        }
    }

    Column {
        objectName: "lyricsNotFound"
        anchors.centerIn: parent
        visible: root.content === "notFound"
        spacing: 7

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: ":("
            color: Qt.rgba(1, 1, 1, 0.5)
            font.family: Typography.rounded
            font.pixelSize: 24
            font.weight: Typography.weight("semibold")
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Lyrics not available for this track"
            color: Qt.rgba(1, 1, 1, 0.6)
            font.family: Typography.rounded
            font.pixelSize: 11
            font.weight: Typography.weight("medium")
            maximumLineCount: 1
        }
        StateButton {
            objectName: "lyricsBack"
            anchors.horizontalCenter: parent.horizontalCenter
            title: "Back"
            alpha: 0.84
            padX: 13
            padY: 4
            color: Qt.rgba(1, 1, 1, 0.12)
            radius: height / 2
            onClicked: root.pane.back()
        }
    }

    LyricsPreview {
        objectName: "lyricsPreview"
        anchors.fill: parent
        visible: root.content === "preview"
        opacity: root.faceOpacity
        pane: root.pane
        lyrics: root.lyrics
    }

    Loader {
        objectName: "lyricsListLoader"
        anchors.fill: parent
        // Built only while shown: a song of thousands of lines costs
        // nothing while the preview or a message shows.
        active: root.content === "list"
        opacity: root.faceOpacity
        sourceComponent: LyricsList {
            pane: root.pane
            lyrics: root.lyrics
            glideBox: root.glideBox
        }
    }
}
