import QtQuick

// One desktop-lyrics stage's lines as text. DesktopLyricsTextRenderer decides
// every line's text, place, scale and strength and how the next set arrives;
// this item draws them and runs the fades.
Item {
    id: stage
    objectName: "desktopLyricsTextStage"

    // Each line: { text, x, y, scale, opacity, distance }, stage points.
    property var lines: []
    // The lines being replaced, shown fading out while `lines` fades in.
    property var leavingLines: []
    // How the next `lines` arrive: over this many milliseconds, or at once.
    property int crossfadeMs: 0
    property string family
    property int weight: Font.DemiBold
    property int pixelSize: 46
    property real letterSpacing: 0
    property color colour: "white"
    property color outlineColour: Qt.rgba(0, 0, 0, 0.7)
    property bool dimmed: false
    property real dimmedOpacity: 0.55
    property bool leaving: false
    property int leaveMs: 250
    readonly property int runningAnimations: (crossfade.running ? 1 : 0) + (leave.running ? 1 : 0)

    onLinesChanged: {
        crossfade.stop()
        if (crossfadeMs > 0 && leavingLines.length > 0) {
            outgoing.opacity = 1
            incoming.opacity = 0
            crossfade.start()
        } else {
            outgoing.opacity = 0
            incoming.opacity = 1
        }
    }
    onLeavingChanged: {
        leave.stop()
        if (leaving)
            leave.start()
        else
            presence.opacity = 1
    }

    component Sheet: Item {
        property alias lines: repeater.model
        anchors.fill: parent
        Repeater {
            id: repeater
            Text {
                required property var modelData
                objectName: "desktopLyricsLine"
                x: modelData.x
                y: modelData.y
                scale: modelData.scale
                transformOrigin: Item.TopLeft
                opacity: modelData.opacity
                text: modelData.text
                // Lyrics are plain words, whatever markup they carry.
                textFormat: Text.PlainText
                color: stage.colour
                style: Text.Outline
                styleColor: stage.outlineColour
                font.family: stage.family
                font.weight: stage.weight
                font.pixelSize: stage.pixelSize
                font.letterSpacing: stage.letterSpacing
            }
        }
    }

    Item {
        id: presence
        objectName: "desktopLyricsPresence"
        anchors.fill: parent

        Item {
            objectName: "desktopLyricsContent"
            anchors.fill: parent
            opacity: stage.dimmed ? stage.dimmedOpacity : 1

            Sheet {
                id: outgoing
                objectName: "desktopLyricsOutgoing"
                lines: stage.leavingLines
                opacity: 0
            }
            Sheet {
                id: incoming
                objectName: "desktopLyricsIncoming"
                lines: stage.lines
            }
        }
    }

    ParallelAnimation {
        id: crossfade
        NumberAnimation { target: outgoing; property: "opacity"; to: 0; duration: stage.crossfadeMs }
        NumberAnimation { target: incoming; property: "opacity"; to: 1; duration: stage.crossfadeMs }
    }
    NumberAnimation {
        id: leave
        target: presence
        property: "opacity"
        to: 0
        duration: stage.leaveMs
        easing.type: Easing.InQuad
    }
}
