import QtQuick
import QtQuick.Controls
import Larkspin

// A settings row's help bubble under the button that carries it: a title,
// a sentence (or steps, as extra content) and a button that acts on it
// (none when its title is empty).
// Shown while `shown`; closing it by a click outside or Escape emits
// dismissed(), so the page model's flag stays the one truth.
Popup {
    id: root

    property bool shown: false
    property string heading
    property string message
    property string actionTitle
    property real textWidth: 260
    default property alias extra: extraColumn.data
    signal action()
    signal dismissed()

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    // A page switch takes the popover away open; the window's overlay must
    // not stay over the next page.
    Component.onDestruction: close()
    y: parent ? parent.height + 6 : 0
    x: parent ? Math.min(0, parent.width - width) : 0
    padding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    onClosed: if (root.shown) root.dismissed()

    background: Rectangle {
        radius: 10
        // Opaque: nothing blurs the page beneath a popover, whose text
        // would show through under the help.
        color: Qt.rgba(0.16, 0.16, 0.17, 1)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    contentItem: Column {
        objectName: "helpPopover"
        width: root.textWidth
        spacing: 10
        Text {
            objectName: "helpPopoverTitle"
            text: root.heading
            color: Qt.rgba(1, 1, 1, 0.94)
            font.family: Typography.ui
            font.pixelSize: 13
            font.weight: Typography.weight("semibold")
        }
        Column {
            id: extraColumn
            width: parent.width
            spacing: 6
        }
        Text {
            objectName: "helpPopoverMessage"
            visible: root.message.length > 0
            width: parent.width
            text: root.message
            wrapMode: Text.Wrap
            color: Qt.rgba(1, 1, 1, 0.6)
            font.family: Typography.ui
            font.pixelSize: 11
            font.weight: Typography.weight("medium")
        }
        Item {
            visible: root.actionTitle.length > 0
            width: parent.width
            height: actionButton.implicitHeight
            SettingsButton {
                id: actionButton
                objectName: "helpPopoverAction"
                anchors.right: parent.right
                text: root.actionTitle
                onClicked: root.action()
            }
        }
    }
}
