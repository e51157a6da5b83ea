import QtQuick
import Larkspin

// The settings window's question before something that cannot be undone,
// over a dimmed window: the message, the detail, "Cancel" (the default:
// Return and Escape choose it) and the action in red. Only the action's
// button says yes.
Item {
    id: root

    property QtObject confirmer

    anchors.fill: parent
    visible: confirmer !== null && confirmer.open
    z: 100

    // Return and Enter choose the default, Cancel; so does Escape.
    focus: visible
    onVisibleChanged: if (visible) forceActiveFocus()
    Keys.onReturnPressed: root.confirmer.answer(false)
    Keys.onEnterPressed: root.confirmer.answer(false)
    Keys.onEscapePressed: root.confirmer.answer(false)

    // Nothing under the dialog takes clicks while it asks.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
    }

    Rectangle {
        objectName: "confirmDialog"
        anchors.centerIn: parent
        width: 300
        height: body.height + 36
        radius: 12
        color: Qt.rgba(0.16, 0.16, 0.17, 1)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.confirmer ? root.confirmer.message : ""

        Column {
            id: body
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 10

            Text {
                objectName: "confirmMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.confirmer ? root.confirmer.message : ""
                color: Qt.rgba(1, 1, 1, 0.94)
                font.family: Typography.ui
                font.pixelSize: 13
                font.weight: Typography.weight("semibold")
            }
            Text {
                objectName: "confirmDetail"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.confirmer ? root.confirmer.detail : ""
                color: Qt.rgba(1, 1, 1, 0.7)
                font.family: Typography.ui
                font.pixelSize: 11
            }
            Item { width: 1; height: 4 }
            Column {
                width: parent.width
                spacing: 8
                SettingsButton {
                    objectName: "confirmCancel"
                    width: parent.width
                    text: "Cancel"
                    tint: SettingsTint.updates
                    onClicked: root.confirmer.answer(false)
                }
                SettingsButton {
                    objectName: "confirmAction"
                    width: parent.width
                    text: root.confirmer ? root.confirmer.actionTitle : ""
                    tint: Qt.rgba(0.78, 0.22, 0.20, 1)
                    onClicked: root.confirmer.answer(true)
                }
            }
        }
    }
}
