import QtQuick
import Larkspin

// The lives page's controls: the shortcut line (try it now, the keys in use
// elsewhere, switched off, or "That’s the one." once pressed), its caption,
// and the card with the open-at-login switch.
Item {
    id: root

    required property var flow
    readonly property var palette: SetupTokens.palette
    implicitHeight: 18 + content.height

    Column {
        id: content
        y: 18
        width: Math.min(root.width, 340)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10

        Column {
            width: parent.width
            spacing: 6
            Item {
                width: parent.width
                height: Math.max(24, line.height)
                Row {
                    id: line
                    objectName: "chordLine"
                    anchors.centerIn: parent
                    spacing: 8
                    Symbol {
                        visible: root.flow.chordLine === "proved"
                        anchors.verticalCenter: parent.verticalCenter
                        name: "checkmark.circle.fill"
                        size: 13
                        weight: "semibold"
                        color: root.palette.success
                    }
                    Text {
                        objectName: "chordLineText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: ({
                            "proved": "That\u2019s the one.",
                            "ready": "Try it now:",
                            "unavailable": "",
                            "off": "Turned off in Settings",
                            "trayOnly": "Try it now: click Larkspin\u2019s icon in the tray",
                        })[root.flow.chordLine]
                        visible: text.length > 0
                        color: root.flow.chordLine === "proved" ? root.palette.success
                             : root.flow.chordLine === "off" ? root.palette.textTertiary : root.palette.textPrimary
                        font.family: Typography.ui
                        font.pixelSize: SetupTokens.bodySize
                        font.weight: Typography.weight("semibold")
                    }
                    KeyCaps {
                        objectName: "livesKeyCaps"
                        visible: root.flow.chordLine === "ready" || root.flow.chordLine === "unavailable"
                        anchors.verticalCenter: parent.verticalCenter
                        opacity: root.flow.chordLine === "unavailable" ? 0.55 : 1
                        keys: root.flow.chordCaps
                    }
                    Text {
                        visible: root.flow.chordLine === "unavailable"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.flow.chordRefusal
                        color: root.palette.warning
                        font.family: Typography.ui
                        font.pixelSize: SetupTokens.bodySize
                        font.weight: Typography.weight("semibold")
                    }
                }
            }
            Text {
                objectName: "shortcutCaption"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.flow.shortcutCaption
                color: root.palette.textTertiary
                font.family: Typography.ui
                font.pixelSize: SetupTokens.captionSize
            }
        }

        Item { width: 1; height: 6 }

        Rectangle {
            width: parent.width
            height: 36
            radius: 14
            color: root.palette.fillRest
            border.width: 1
            border.color: root.palette.hairline
            Row {
                x: 14
                width: parent.width - 28
                height: parent.height
                spacing: 12
                Item {
                    width: 18
                    height: parent.height
                    Symbol {
                        anchors.centerIn: parent
                        name: "power"
                        size: 13
                        weight: "medium"
                        color: root.palette.textSecondary
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 18 - 24 - loginSwitch.width
                    text: "Open Larkspin at login"
                    color: root.palette.textPrimary
                    font.family: Typography.ui
                    font.pixelSize: SetupTokens.bodySize
                    Accessible.ignored: true
                }
                SettingsSwitch {
                    id: loginSwitch
                    objectName: "loginSwitch"
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Open Larkspin at login"
                    on: root.flow.launchAtLogin
                    onToggledTo: value => root.flow.launchAtLogin = value
                }
            }
        }
    }
}
