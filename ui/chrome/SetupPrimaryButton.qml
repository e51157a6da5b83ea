import QtQuick
import Larkspin

// The setup surfaces' large capsule button: heading font on the palette's
// primary fill, at least 240 × 44, one line of text. Hover brightens the
// fill (ease-out 0.12 s); a press shrinks it to 0.97 (PressFeedback).
Item {
    id: root

    property string text
    signal clicked()

    readonly property var palette: SetupTokens.palette
    property bool hovering: hit.containsMouse

    implicitWidth: Math.max(240, label.implicitWidth + 60)
    implicitHeight: 44
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: root.clicked()

    PressFeedback {
        anchors.fill: parent
        pressed: hit.pressed
        pressedScale: 0.97

        Rectangle {
            width: root.width
            height: root.height
            radius: height / 2
            color: root.hovering ? root.palette.primaryFillHover : root.palette.primaryFill
            Behavior on color { ColorAnimation { duration: 120; easing: Motion.easeOut } }

            Text {
                id: label
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 60)
                text: root.text
                elide: Text.ElideRight
                maximumLineCount: 1
                color: root.palette.primaryLabel
                font.family: Typography.ui
                font.pixelSize: SetupTokens.headingSize
                font.weight: Typography.weight("semibold")
            }
        }
    }

    MouseArea {
        id: hit
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
