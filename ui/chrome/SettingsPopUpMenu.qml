import QtQuick
import QtQuick.Controls
import Larkspin

// A settings row's pop-up menu at its natural size: a button with the chosen
// item's label (and icon) and a chevron; a click opens the list of every
// item, in order, with a tick beside the chosen one. A pick emits
// picked(index) and the button follows `selection` again, so it never shows
// a choice the setting did not take. `title` is the accessible name only.
//
//   SettingsPopUpMenu { title: "Position"; labels: ["Centre", "Lower"]
//                       selection: page.position; onPicked: (i) => page.position = i }
Item {
    id: root

    property string title
    property var labels: []
    // Image sources beside the labels, in the same order; none when empty.
    property var icons: []
    property int selection: -1
    signal picked(int index)

    readonly property bool hasIcons: icons.length > 0
    readonly property string chosenLabel: selection >= 0 && selection < labels.length ? labels[selection] : ""

    implicitWidth: buttonRow.implicitWidth + 16
    implicitHeight: 22
    activeFocusOnTab: true

    Accessible.role: Accessible.ComboBox
    Accessible.name: title
    Accessible.description: chosenLabel
    Accessible.onPressAction: list.open()
    Keys.onSpacePressed: list.open()

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Qt.rgba(1, 1, 1, hit.pressed ? 0.20 : hit.containsMouse ? 0.16 : 0.12)
        border.width: root.activeFocus ? 1 : 0.5
        border.color: root.activeFocus ? Qt.rgba(SettingsTint.updates.r, SettingsTint.updates.g, SettingsTint.updates.b, 0.9)
                                       : Qt.rgba(1, 1, 1, 0.10)
    }

    Row {
        id: buttonRow
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        Image {
            visible: root.hasIcons && root.selection >= 0
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            source: visible ? root.icons[root.selection] : ""
            sourceSize: Qt.size(12 * Screen.devicePixelRatio, 12 * Screen.devicePixelRatio)
        }
        Text {
            objectName: "popUpMenuValue"
            anchors.verticalCenter: parent.verticalCenter
            text: root.chosenLabel
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.92)
            font.family: Typography.ui
            font.pixelSize: 12
        }
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.down"
            size: 10
            weight: "semibold"
            color: Qt.rgba(1, 1, 1, 0.6)
        }
    }

    MouseArea {
        id: hit
        anchors.fill: parent
        hoverEnabled: true
        onClicked: list.open()
    }

    Popup {
        id: list
        // The chosen item opens over the button, as a pop-up menu does.
        y: -4 - Math.max(0, root.selection) * 24
        x: -4
        padding: 4
        // Kept inside the window when the button sits near an edge.
        margins: 6
        modal: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // A page switch takes the menu away open; the overlay must not keep it.
        Component.onDestruction: close()

        background: Rectangle {
            radius: 8
            color: Qt.rgba(0.16, 0.16, 0.17, 1)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }

        contentItem: Column {
            objectName: "popUpMenuList"
            Repeater {
                model: root.labels
                delegate: Rectangle {
                    id: entry
                    objectName: "popUpMenuItem"
                    required property string modelData
                    required property int index
                    readonly property bool chosen: index === root.selection
                    width: Math.max(root.width + 8, entryRow.implicitWidth + 16)
                    height: 24
                    radius: 5
                    color: entryHit.containsMouse ? Qt.rgba(SettingsTint.updates.r, SettingsTint.updates.g,
                                                            SettingsTint.updates.b, 0.85) : "transparent"
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: modelData
                    Accessible.checked: chosen
                    Accessible.onPressAction: entry.choose()

                    function choose() {
                        list.close()
                        root.picked(index)
                    }

                    Row {
                        id: entryRow
                        x: 6
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 5
                        Item {
                            width: 12
                            height: 12
                            anchors.verticalCenter: parent.verticalCenter
                            Symbol {
                                anchors.centerIn: parent
                                visible: entry.chosen
                                name: "checkmark"
                                size: 10
                                weight: "semibold"
                                color: "white"
                            }
                        }
                        Image {
                            objectName: "popUpMenuIcon"
                            visible: root.hasIcons
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            source: root.hasIcons ? root.icons[entry.index] : ""
                            sourceSize: Qt.size(12 * Screen.devicePixelRatio, 12 * Screen.devicePixelRatio)
                            Accessible.ignored: true
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData
                            textFormat: Text.PlainText
                            color: Qt.rgba(1, 1, 1, 0.94)
                            font.family: Typography.ui
                            font.pixelSize: 12
                        }
                    }
                    MouseArea {
                        id: entryHit
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: entry.choose()
                    }
                }
            }
        }
    }
}
