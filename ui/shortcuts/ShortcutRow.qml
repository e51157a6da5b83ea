import QtQuick
import QtQuick.Layouts
import Larkspin

// One global shortcut's row, in the settings page's style or in the
// onboarding style. Every rule (status, caps, accessibility, reset, the
// "Saved" confirmation) lives in the row's C++ model, a ShortcutRowModel;
// this file places, colours and animates.
Item {
    id: root

    required property QtObject row

    implicitWidth: body.implicitWidth
    implicitHeight: body.implicitHeight

    // Only the row's own style is made: a settings page shows thirteen rows
    // and makes them anew on every visit.
    Loader {
        id: body
        width: parent.width
        height: parent.height
        sourceComponent: root.row.onboardingStyle ? onboardingStyle : settingsStyle
    }

    // The recording caps pulse between 1 and 0.45, 0.7 s each way.
    property real pulseOpacity: 1
    SequentialAnimation on pulseOpacity {
        running: root.row.pulse && !root.row.steady && !Motion.reduceMotion
        loops: Animation.Infinite
        NumberAnimation { to: 0.45; duration: 700; easing.type: Easing.InOutQuad }
        NumberAnimation { to: 1; duration: 700; easing.type: Easing.InOutQuad }
        onRunningChanged: if (!running) root.pulseOpacity = 1
    }

    // The caps of either style: a button that starts recording.
    component CapsButton: Item {
        id: caps
        default property alias content: holder.data
        implicitWidth: holder.childrenRect.width
        implicitHeight: holder.childrenRect.height
        Accessible.role: Accessible.Button
        Accessible.name: root.row.accessibilityLabel
        Accessible.description: root.row.accessibilityValue
        Accessible.onPressAction: root.row.startRecording()
        Item {
            id: holder
            anchors.fill: parent
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.row.startRecording()
        }
        PanelHelpTip {
            text: root.row.tooltip
        }
    }

    // Settings style: tile, label, status, then caps and switch.
    Component {
        id: settingsStyle
        Item {
            implicitWidth: settingsLine.implicitWidth + 24
            implicitHeight: settingsLine.implicitHeight + 22

            RowLayout {
                id: settingsLine
                objectName: "settingsRow"
                x: 12
                y: 11
                width: parent.width - 24
                spacing: 10

                SettingsRowTile {
                    systemName: root.row.icon
                }
                Text {
                    Layout.minimumHeight: 16
                    verticalAlignment: Text.AlignVCenter
                    text: root.row.label
                    color: Qt.rgba(1, 1, 1, 0.94)
                    font.pixelSize: 13
                    textFormat: Text.PlainText
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 8
                }
                Text {
                    objectName: "shortcutStatus"
                    visible: text.length > 0
                    text: root.row.statusText
                    color: Qt.rgba(1, 0.58, 0, 0.9)
                    font.pixelSize: 11
                    font.weight: Typography.weight("medium")
                    textFormat: Text.PlainText
                    PanelHelpTip {
                        text: root.row.statusTooltip
                    }
                }
                SettingsControlSlot {
                    Row {
                        spacing: 10
                        CapsButton {
                            objectName: "shortcutCaps"
                            anchors.verticalCenter: parent.verticalCenter
                            KeyCaps {
                                objectName: "shortcutKeyCaps"
                                keys: root.row.capsText.length > 0 ? [root.row.capsText]
                                                                    : root.row.chordCaps
                                opacity: root.row.recording ? root.pulseOpacity : root.row.capsOpacity
                            }
                        }
                        SettingsSwitch {
                            objectName: "shortcutSwitch"
                            anchors.verticalCenter: parent.verticalCenter
                            label: root.row.label
                            on: root.row.on
                            onToggledTo: value => root.row.setEnabled(value)
                        }
                    }
                }
            }
        }
    }

    // Onboarding style: symbol, label, warning or confirmation, caps, reset;
    // the hint under it while recording.
    Component {
        id: onboardingStyle
        Column {
            spacing: 0

            RowLayout {
                id: onboardingLine
                width: parent.width
                Layout.minimumHeight: 38
                height: Math.max(38, implicitHeight)
                spacing: 10

                Symbol {
                    Layout.preferredWidth: 20
                    name: root.row.icon
                    size: 13
                    weight: "medium"
                    color: SetupTokens.palette.textSecondary
                    Accessible.ignored: true
                }
                Text {
                    text: root.row.label
                    color: SetupTokens.palette.textPrimary
                    font.pixelSize: SetupTokens.bodySize
                    textFormat: Text.PlainText
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 8
                }
                Text {
                    objectName: "shortcutWarning"
                    visible: text.length > 0
                    text: root.row.warningText
                    color: SetupTokens.palette.warning
                    font.pixelSize: SetupTokens.captionSize
                    font.weight: Typography.weight("medium")
                    textFormat: Text.PlainText
                }
                Row {
                    objectName: "shortcutConfirmation"
                    spacing: 4
                    visible: opacity > 0
                    opacity: root.row.confirmationText.length > 0 ? 1 : 0
                    Behavior on opacity {
                        enabled: !root.row.steady
                        NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
                    }
                    Symbol {
                            name: "checkmark.circle.fill"
                        size: SetupTokens.captionSize
                        color: SetupTokens.palette.success
                    }
                    Text {
                        text: root.row.confirmationText
                        color: SetupTokens.palette.success
                        font.pixelSize: SetupTokens.captionSize
                        font.weight: Typography.weight("medium")
                        textFormat: Text.PlainText
                    }
                }
                CapsButton {
                    objectName: "shortcutCaps"
                    Accessible.description: root.row.accessibilityValue + ". " + root.row.accessibilityHint

                    // Recording: held modifiers, then the "Press keys" pill, in an outline.
                    Item {
                        id: recordingCaps
                        visible: root.row.recording
                        implicitWidth: recordingLine.implicitWidth + 6
                        implicitHeight: recordingLine.implicitHeight + 6
                        x: shake.offset
                        Row {
                            id: recordingLine
                            x: 3
                            y: 3
                            spacing: 4
                            KeyCaps {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: root.row.held.length > 0
                                keys: root.row.held
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                implicitWidth: pill.implicitWidth + 14
                                implicitHeight: pill.implicitHeight + 8
                                color: "transparent"
                                radius: 6
                                border.width: 1
                                border.color: SetupTokens.palette.hairline
                                Text {
                                    id: pill
                                    anchors.centerIn: parent
                                    text: root.row.capsText
                                    color: SetupTokens.palette.textTertiary
                                    font.family: Typography.rounded
                                    font.pixelSize: 11
                                    font.weight: Typography.weight("semibold")
                                    textFormat: Text.PlainText
                                }
                            }
                        }
                        Rectangle {
                            anchors.fill: parent
                            color: "transparent"
                            radius: 9
                            border.width: 1.5
                            border.color: Qt.rgba(SetupTokens.palette.textPrimary.r, SetupTokens.palette.textPrimary.g,
                                                  SetupTokens.palette.textPrimary.b, 0.8)
                            opacity: root.row.steady ? 1 : root.pulseOpacity
                        }
                    }
                    Text {
                        visible: !root.row.recording && root.row.chordCaps.length === 0
                        text: "Off"
                        color: SetupTokens.palette.textTertiary
                        font.pixelSize: SetupTokens.secondarySize
                        font.weight: Typography.weight("medium")
                        textFormat: Text.PlainText
                    }
                    KeyCaps {
                        visible: !root.row.recording && root.row.chordCaps.length > 0
                        keys: root.row.chordCaps
                        opacity: root.row.capsOpacity
                    }
                }
                Item {
                    id: reset
                    objectName: "shortcutReset"
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 22
                    // Keeps its place while hidden, so the caps never shift.
                    opacity: root.row.resetVisible ? 1 : 0
                    enabled: root.row.resetVisible
                    Accessible.role: Accessible.Button
                    Accessible.name: root.row.resetAccessibilityLabel
                    Accessible.ignored: !root.row.resetVisible
                    Accessible.onPressAction: root.row.reset()
                    Symbol {
                        anchors.centerIn: parent
                        name: "arrow.uturn.backward"
                        size: 11
                        weight: "semibold"
                        color: SetupTokens.palette.textSecondary
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.row.reset()
                    }
                    PanelHelpTip {
                        text: root.row.resetVisible ? "Reset" : ""
                    }
                }
            }
            Text {
                objectName: "shortcutHint"
                visible: root.row.recording
                leftPadding: 30
                bottomPadding: 8
                text: root.row.tooltip
                color: SetupTokens.palette.textTertiary
                font.pixelSize: SetupTokens.captionSize
                textFormat: Text.PlainText
            }

            // Each refused press shakes the recording caps: out 6 points in
            // 0.06 s, then a spring back in 0.32 s. The spring's curve is a
            // fit of the oscillator, thousands of evaluations: it is made
            // when a press is refused, not with every row.
            QtObject {
                id: shake
                property real offset: 0
            }
            SequentialAnimation {
                id: shakeAnimation
                NumberAnimation { target: shake; property: "offset"; from: 0; to: 6; duration: 60 }
                NumberAnimation { id: springBack; target: shake; property: "offset"; to: 0; duration: 320 }
            }
            Connections {
                target: root.row
                function onNudgesChanged() {
                    if (root.row.steady || Motion.reduceMotion)
                        return
                    springBack.easing = Motion.spring(0.28, 0.45)
                    shakeAnimation.restart()
                }
            }
        }
    }
}
