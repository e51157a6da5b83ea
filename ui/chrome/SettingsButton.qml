import QtQuick
import Larkspin

// A settings row's push button: a small rounded rectangle with a title in
// the UI face; dimmed and deaf while disabled.
Item {
    id: root

    property string text
    // A colour makes it the prominent button of its row, filled with it.
    property var tint: undefined
    readonly property bool prominent: tint !== undefined && tint !== null
    signal clicked()

    implicitWidth: label.implicitWidth + 20
    implicitHeight: 22
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (root.enabled) root.clicked()

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: root.prominent ? Qt.darker(root.tint, hit.pressed ? 1.25 : 1.0)
                              : Qt.rgba(1, 1, 1, hit.pressed ? 0.20 : hit.containsMouse ? 0.16 : 0.12)
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.10)
    }
    Text {
        id: label
        objectName: "settingsButtonText"
        anchors.centerIn: parent
        text: root.text
        color: root.prominent ? "white" : Qt.rgba(1, 1, 1, 0.92)
        font.family: Typography.ui
        font.pixelSize: 12
        maximumLineCount: 1
    }
    MouseArea {
        id: hit
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
