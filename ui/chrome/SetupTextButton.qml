import QtQuick
import Larkspin

// The setup surfaces' bare text button: body font (or `pixelSize`), medium
// weight, secondary text brightening to primary under the pointer (ease-out
// 0.12 s); at least 28 high; a press shrinks it to 0.97.
Item {
    id: root

    property string text
    property real pixelSize: SetupTokens.bodySize
    signal clicked()

    readonly property var palette: SetupTokens.palette
    property bool hovering: hit.containsMouse

    implicitWidth: label.implicitWidth
    implicitHeight: Math.max(28, label.implicitHeight)
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: root.clicked()

    PressFeedback {
        anchors.fill: parent
        pressed: hit.pressed
        pressedScale: 0.97

        Text {
            id: label
            width: root.width
            height: root.height
            verticalAlignment: Text.AlignVCenter
            text: root.text
            wrapMode: Text.Wrap
            color: root.hovering ? root.palette.textPrimary : root.palette.textSecondary
            Behavior on color { ColorAnimation { duration: 120; easing: Motion.easeOut } }
            font.family: Typography.ui
            font.pixelSize: root.pixelSize
            font.weight: Typography.weight("medium")
        }
    }

    MouseArea {
        id: hit
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
