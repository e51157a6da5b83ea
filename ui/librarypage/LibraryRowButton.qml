import QtQuick
import Larkspin

// The small symbol button laid over the library page's rows: an 18 × 18
// square that takes clicks over its whole area, the symbol at 11 points
// semibold in white at 0.85, and a help text when one is given.
Item {
    id: root

    property string symbol
    property string help: ""

    signal clicked()

    implicitWidth: 18
    implicitHeight: 18

    Symbol {
        anchors.centerIn: parent
        name: root.symbol
        size: 11
        weight: "semibold"
        color: Qt.rgba(1, 1, 1, 0.85)
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }

    PanelHelpTip { text: root.help }
}
