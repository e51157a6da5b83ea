import QtQuick
import Larkspin

// The numbered or checked circle in front of a setup step: 24 points, green
// tint once complete, the selected fill and stroke while it is the step to
// do now, else the resting fill. It has no motion of its own: the stepper
// that holds it gives the length of its colour changes (none by default).
Item {
    id: root

    property int number: 1
    property bool complete: false
    property bool active: false
    property int changeDuration: 0
    readonly property var palette: SetupTokens.palette

    width: 24
    height: 24

    Rectangle {
        objectName: "indicatorFill"
        anchors.fill: parent
        radius: 12
        color: root.complete ? Qt.rgba(root.palette.success.r, root.palette.success.g, root.palette.success.b, 0.16)
             : root.active ? root.palette.fillSelected : root.palette.fillRest
        border.width: 1
        border.color: root.active && !root.complete ? root.palette.strokeSelected : root.palette.hairline
        Behavior on color { ColorAnimation { duration: root.changeDuration; easing: Motion.easeInOut } }
        Behavior on border.color { ColorAnimation { duration: root.changeDuration; easing: Motion.easeInOut } }
    }
    Symbol {
        objectName: "indicatorCheck"
        anchors.centerIn: parent
        visible: root.complete
        name: "checkmark"
        size: 11
        weight: "bold"
        color: root.palette.success
    }
    Text {
        objectName: "indicatorNumber"
        anchors.centerIn: parent
        visible: !root.complete
        text: root.number
        color: root.active ? root.palette.textPrimary : root.palette.textTertiary
        Behavior on color { ColorAnimation { duration: root.changeDuration; easing: Motion.easeInOut } }
        font.family: Typography.ui
        font.pixelSize: 11
        font.weight: Typography.weight("bold")
    }
}
