import QtQuick
import Larkspin

// A coloured dot and a short status word: ready (green), needs attention
// (orange, brighter text) or neutral (the requirement does not apply; wins
// over ready). Read as its text.
Row {
    id: root

    property string text
    property bool isReady: false
    property bool isNeutral: false

    spacing: 6
    rightPadding: 2
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        objectName: "statusPillDot"
        anchors.verticalCenter: parent.verticalCenter
        width: 6
        height: 6
        radius: 3
        color: SettingsDesign.pillDotColor(root.isReady, root.isNeutral)
    }
    Text {
        objectName: "statusPillText"
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        color: Qt.rgba(1, 1, 1, SettingsDesign.pillTextOpacity(root.isReady, root.isNeutral))
        font.family: Typography.ui
        font.pixelSize: 11
        font.weight: Typography.weight("medium")
        Accessible.ignored: true
    }
}
