import QtQuick
import Larkspin

// The repeat control: the repeat glyph over a small dot that is lit while a
// repeat mode is on. The whole 20 × 20 square takes the click.
Item {
    id: root

    required property QtObject model
    readonly property string help: "Repeat"
    readonly property string accessibilityValue: model.repeatAccessibilityValue

    implicitWidth: 20
    implicitHeight: 20

    Accessible.role: Accessible.Button
    Accessible.name: "Repeat"
    Accessible.description: accessibilityValue

    Column {
        anchors.centerIn: parent
        spacing: 1.5

        PanelBouncingSymbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.model.repeatSymbol
            size: 11
            weight: "semibold"
            color: "white"
            opacity: root.model.repeatControlOpacity
            bounceTrigger: root.model.transport.repeatTick
        }

        Rectangle {
            objectName: "repeatDot"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 2.5
            height: 2.5
            radius: 1.25
            color: "white"
            opacity: root.model.repeatMode !== "off" ? 0.9 : 0
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.model.transport.toggleRepeat()
    }

    PanelHelpTip {
        text: root.help
    }
}
