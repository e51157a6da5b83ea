import QtQuick
import Larkspin

// The setup surfaces' small capsule button: body font, medium weight, on the
// palette's selected fill with a hairline rim; hover adds the rest fill
// (ease-out 0.12 s); a press shrinks it to 0.97.
Item {
    id: root

    property string text
    signal clicked()

    readonly property var palette: SetupTokens.palette
    property bool hovering: hit.containsMouse

    implicitWidth: label.implicitWidth + 28
    implicitHeight: Math.max(28, label.implicitHeight)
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
            color: root.palette.fillSelected

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: root.palette.fillRest
                opacity: root.hovering ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120; easing: Motion.easeOut } }
            }
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: "transparent"
                border.width: 1
                border.color: root.palette.hairline
            }
            Text {
                id: label
                anchors.centerIn: parent
                text: root.text
                maximumLineCount: 1
                color: root.palette.textPrimary
                font.family: Typography.ui
                font.pixelSize: SetupTokens.bodySize
                font.weight: Typography.weight("medium")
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
