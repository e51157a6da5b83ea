import QtQuick
import Larkspin

// The numbered or checked circle in front of a setup step: 24 points, green
// tint once complete, the selected fill and stroke while it is the step to
// do now, else the resting fill.
Item {
    id: root

    property int number: 1
    property bool complete: false
    property bool active: false
    readonly property var palette: SetupTokens.palette

    width: 24
    height: 24

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.complete ? Qt.rgba(root.palette.success.r, root.palette.success.g, root.palette.success.b, 0.16)
             : root.active ? root.palette.fillSelected : root.palette.fillRest
        border.width: 1
        border.color: root.active && !root.complete ? root.palette.strokeSelected : root.palette.hairline
    }
    Text {
        visible: root.complete
        anchors.centerIn: parent
        text: "\u2713"
        color: root.palette.success
        font.family: Typography.ui
        font.pixelSize: 12
        font.weight: Typography.weight("bold")
    }
    Text {
        visible: !root.complete
        anchors.centerIn: parent
        text: root.number
        color: root.active ? root.palette.textPrimary : root.palette.textTertiary
        font.family: Typography.ui
        font.pixelSize: 11
        font.weight: Typography.weight("bold")
    }
}
