import QtQuick
import QtQuick.Controls
import Larkspin

// A settings row's text entry with a rounded border; `secret` hides what is
// typed. `text` is the model's value; each edit emits edited(text), and
// Return emits submitted().
Item {
    id: root

    property string text
    property string placeholder
    property bool secret: false
    property real fieldWidth: 220
    signal edited(string text)
    // Return or Enter in the field.
    signal submitted()

    implicitWidth: fieldWidth
    implicitHeight: 24
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholder

    TextField {
        id: field
        objectName: "settingsTextField"
        anchors.fill: parent
        text: root.text
        placeholderText: root.placeholder
        echoMode: root.secret ? TextInput.Password : TextInput.Normal
        font.family: Typography.ui
        font.pixelSize: 12
        color: Qt.rgba(1, 1, 1, 0.92)
        placeholderTextColor: Qt.rgba(1, 1, 1, 0.35)
        leftPadding: 6
        rightPadding: 6
        topPadding: 2
        bottomPadding: 2
        selectByMouse: true
        background: Rectangle {
            radius: 5
            color: Qt.rgba(1, 1, 1, 0.06)
            border.width: 1
            border.color: field.activeFocus ? Qt.rgba(1, 1, 1, 0.35) : Qt.rgba(1, 1, 1, 0.14)
        }
        onTextEdited: root.edited(text)
        onAccepted: root.submitted()
    }
}
