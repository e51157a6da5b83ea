import QtQuick
import Larkspin

// The first page's three source tiles, where the other sources are set up,
// and the trademark footnote. A click on
// an enabled tile makes its source the one pick; the Spotify tile is dimmed
// and inert without the app. The brand marks breathe between 78 % and 100 %
// (1.6 s each way) unless motion is reduced.
Column {
    id: root

    required property var flow
    readonly property var palette: SetupTokens.palette
    property bool animating: !Motion.reduceMotion
    // The marks breathe between 78 % and 100 % opacity, 1.6 s each way. The
    // breath steps five times a second: every step redraws the whole card,
    // and a frame-rate animation would cost a core under software drawing.
    property real breathPhase: 0
    readonly property real breath: 0.89 + 0.11 * Math.cos(breathPhase * Math.PI / 1600)
    Timer {
        running: root.animating && root.visible
        repeat: true
        interval: 200
        onTriggered: root.breathPhase = (root.breathPhase + interval) % 3200
    }

    spacing: 10

    Row {
        id: tiles
        width: root.width
        spacing: 12
        Repeater {
            model: root.flow.tiles
            delegate: Item {
                id: tile
                required property var modelData
                objectName: "sourceTile-" + modelData.source
                width: (tiles.width - 24) / 3
                height: 14 + 30 + 7 + titleText.height + 7 + captionText.height + 8
                opacity: modelData.disabled ? 0.45 : 1
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                Accessible.description: modelData.accessibilityValue
                Accessible.onPressAction: root.flow.pickSource(modelData.source)

                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: tile.modelData.selected ? root.palette.fillSelected : root.palette.fillRest
                    border.width: tile.modelData.selected ? 1.5 : 1
                    border.color: tile.modelData.selected ? root.palette.strokeSelected : root.palette.hairline
                    Behavior on color { ColorAnimation { duration: 140 } }
                }
                // The selection mark.
                Item {
                    objectName: "selectionMark"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 10
                    width: 14
                    height: 14
                    Symbol {
                        visible: tile.modelData.selected
                        anchors.centerIn: parent
                        name: "checkmark.circle.fill"
                        size: 14
                        weight: "semibold"
                        color: root.palette.textPrimary
                    }
                    Rectangle {
                        visible: !tile.modelData.selected
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        radius: 6
                        color: "transparent"
                        border.width: 1.2
                        border.color: root.palette.textTertiary
                    }
                }
                Column {
                    y: 14
                    width: parent.width
                    spacing: 7
                    Item {
                        width: parent.width
                        height: 30
                        Symbol {
                            anchors.centerIn: parent
                            name: tile.modelData.glyph
                            size: 18
                            weight: "semibold"
                            color: Qt.rgba(1, 1, 1, 0.85)
                            opacity: root.animating ? root.breath : 0.78
                        }
                    }
                    Text {
                        id: titleText
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: tile.modelData.title
                        color: root.palette.textPrimary
                        font.family: Typography.ui
                        font.pixelSize: SetupTokens.headingSize
                        font.weight: Typography.weight("semibold")
                    }
                    Text {
                        id: captionText
                        width: parent.width - 20
                        anchors.horizontalCenter: parent.horizontalCenter
                        horizontalAlignment: Text.AlignHCenter
                        text: tile.modelData.caption
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: root.palette.textSecondary
                        font.family: Typography.ui
                        font.pixelSize: SetupTokens.secondarySize
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !tile.modelData.disabled
                    hoverEnabled: true
                    onClicked: root.flow.pickSource(tile.modelData.source)
                }
            }
        }
    }
    // The sources the tiles do not offer are set up in the settings.
    Text {
        objectName: "onboardingOtherSources"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "A music folder or your own server? Add it under Settings \u2192 Sources."
        color: root.palette.textSecondary
        font.family: Typography.ui
        font.pixelSize: SetupTokens.secondarySize
    }
    Text {
        id: footnote
        width: root.width
        topPadding: 2
        horizontalAlignment: Text.AlignHCenter
        text: "Third-party logos and icons are trademarks of their respective owners."
        color: root.palette.textTertiary
        font.family: Typography.ui
        font.pixelSize: SetupTokens.captionSize
    }
}
