import QtQuick
import Larkspin

// A plain header button of the library page: one symbol at 12 points
// semibold in white at 0.8 (0.85 for the Back chevron), with its help text.
Item {
    id: root

    property string symbol
    property string help: ""
    property real symbolOpacity: 0.8
    property real symbolSize: 12

    signal clicked()

    implicitWidth: 20
    implicitHeight: 20

    Symbol {
        id: glyph
        anchors.centerIn: parent
        name: root.symbol
        size: root.symbolSize
        weight: "semibold"
        color: Qt.rgba(1, 1, 1, root.symbolOpacity)
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }

    PanelHelpTip { text: root.help }
}
