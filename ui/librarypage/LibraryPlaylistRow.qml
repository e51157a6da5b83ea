import QtQuick
import Larkspin

// A playlist row: a 28-point tile (the special lists' symbol, else the
// list's artwork, else an empty tile) and the title, 34 points high; the play
// controls lie over its trailing edge: the play/pause button and, while the
// list runs, the exit button.
Item {
    id: root

    property string title
    property string tileSymbol
    property real tileOpacity: 0.8
    property string artURL
    property bool hasControls: false
    property string buttonSymbol: "play"
    property string buttonHelp: "Play playlist"
    property bool showStop: false
    property real trailing: 10
    property bool controlsEnabled: true
    property real controlsOpacity: 1

    signal opened()
    signal controlClicked()
    signal exitClicked()

    implicitHeight: 34

    Row {
        anchors.fill: parent
        spacing: 10

        Item {
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter

            Rectangle {
                anchors.fill: parent
                radius: 6
                color: Qt.rgba(1, 1, 1, root.tileSymbol.length > 0 ? 0.18 : 0.12)
            }
            Symbol {
                anchors.centerIn: parent
                visible: root.tileSymbol.length > 0
                name: root.tileSymbol
                size: 12
                weight: "semibold"
                color: Qt.rgba(1, 1, 1, root.tileOpacity)
            }
            RowArtwork {
                id: tileArtwork
                artURL: root.tileSymbol.length === 0 ? root.artURL : ""
            }
            Image {
                anchors.fill: parent
                visible: root.tileSymbol.length === 0 && status === Image.Ready
                source: tileArtwork.source
                fillMode: Image.PreserveAspectCrop
            }
        }

        Text {
            objectName: "playlistTitle"
            width: root.width - 28 - 10 - (root.hasControls ? 60 : 0)
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            font.family: Typography.ui
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, 0.92)
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }

    TapHandler { onTapped: root.opened() }

    Row {
        visible: root.hasControls
        anchors.right: parent.right
        anchors.rightMargin: root.trailing
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        opacity: root.controlsOpacity
        enabled: root.controlsEnabled

        LibraryRowButton {
            objectName: "playlistPlayButton"
            anchors.verticalCenter: parent.verticalCenter
            symbol: root.buttonSymbol
            help: root.buttonHelp
            onClicked: root.controlClicked()
        }
        LibraryHeaderButton {
            objectName: "playlistExitButton"
            visible: root.showStop
            width: 24
            height: 24
            symbol: "xmark.circle.fill"
            symbolSize: 14
            symbolOpacity: 0.9
            help: "Exit playlist mode"
            onClicked: root.exitClicked()
        }
    }
}
