import QtQuick
import Larkspin

// A chord drawn as key caps, one cap per entry of `keys` (KeyNamePolicy's
// caps, such as ["Ctrl", "Alt", "Space"]). The caps are one accessible
// element labelled with the caps joined by spaces.
Row {
    id: root

    property var keys: []

    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: (keys || []).join(" ")

    Repeater {
        model: root.keys
        delegate: Item {
            objectName: "keyCap"
            required property string modelData
            implicitWidth: Math.max(24, capText.implicitWidth + 12)
            implicitHeight: capText.implicitHeight + 8
            Accessible.ignored: true

            // A hard shadow 1.5 below the cap.
            Rectangle {
                y: 1.5
                width: parent.width
                height: parent.height
                radius: 6
                color: Qt.rgba(0, 0, 0, 0.35)
            }
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: Qt.rgba(1, 1, 1, 0.12)
                border.width: 0.8
                border.color: Qt.rgba(1, 1, 1, 0.22)
            }
            Text {
                id: capText
                anchors.centerIn: parent
                text: parent.modelData
                color: Qt.rgba(1, 1, 1, 0.92)
                font.family: Typography.rounded
                font.pixelSize: 12
                font.weight: Typography.weight("semibold")
                textFormat: Text.PlainText
            }
        }
    }
}
