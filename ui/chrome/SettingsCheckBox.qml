import QtQuick
import Larkspin

// A small labelled checkbox of a settings row. `checked` is the setting; a
// click emits toggledTo(value) and the box follows `checked` again, so it
// never shows a state the setting did not take.
Item {
    id: root

    property string text
    property bool checked
    signal toggledTo(bool value)

    implicitWidth: box.width + 6 + label.implicitWidth
    implicitHeight: Math.max(box.height, label.implicitHeight)
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: checked
    Accessible.onToggleAction: if (root.enabled) root.toggledTo(!root.checked)

    Rectangle {
        id: box
        objectName: "settingsCheckBoxBox"
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        radius: 4
        color: root.checked ? SettingsTint.updates : Qt.rgba(1, 1, 1, hit.pressed ? 0.16 : 0.08)
        border.width: 1
        border.color: root.checked ? "transparent" : Qt.rgba(1, 1, 1, 0.25)
        Text {
            anchors.centerIn: parent
            visible: root.checked
            text: "\u2713"
            color: "white"
            font.family: Typography.ui
            font.pixelSize: 11
            font.weight: Typography.weight("bold")
        }
    }
    Text {
        id: label
        x: box.width + 6
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        color: Qt.rgba(1, 1, 1, 0.92)
        font.family: Typography.ui
        font.pixelSize: 12
        Accessible.ignored: true
    }
    MouseArea {
        id: hit
        anchors.fill: parent
        onClicked: root.toggledTo(!root.checked)
    }
}
