import QtQuick
import QtQuick.Controls
import Larkspin

// An on/off setting of a settings row: a small switch without a drawn
// label; the row's title is its accessible name. `on` is the setting; a click emits
// toggledTo(value) and the switch follows `on` again, so it never shows a
// state the setting did not take.
Item {
    id: root

    property string label
    property bool on
    signal toggledTo(bool value)

    implicitWidth: Math.round(control.implicitWidth * 0.6)
    implicitHeight: Math.round(control.implicitHeight * 0.6)
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checked: on

    Switch {
        id: control
        objectName: "settingsSwitch"
        anchors.centerIn: parent
        scale: 0.6
        checked: root.on
        // The label is the row's title; the switch draws none of its own.
        Accessible.name: root.label
        onToggled: {
            root.toggledTo(checked)
            checked = Qt.binding(() => root.on)
        }
    }
}
