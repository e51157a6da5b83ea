import QtQuick
import Larkspin

// One status sentence of the quick-search model above the results: the
// panel gives it two lines in a fixed 40-point row, the player's search pane
// six lines at their natural height.
Item {
    id: root

    property string message
    property int lineLimit: 2
    property bool fixedHeight: true

    implicitHeight: fixedHeight ? 40 : line.implicitHeight + 12
    objectName: "quickSearchMessage"

    Row {
        id: line
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "questionmark.circle"
            size: 11
            weight: "medium"
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        Text {
            objectName: "quickSearchMessageText"
            anchors.verticalCenter: parent.verticalCenter
            width: line.width - 19
            text: root.message
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: Math.round(11.5) // pixel sizes are whole
            font.weight: Font.Medium
            wrapMode: Text.Wrap
            maximumLineCount: root.lineLimit
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
}
