import QtQuick
import QtQuick.Controls
import Larkspin

// The Spotify account part of the Spotify settings page, over a
// SpotifyAccountPane, which derives every text and state and runs every
// action: the connection row with its one button, then the three-step guide
// (while not connected and opened) or the masked Client ID row. The hosting
// card lays the two pieces out.
Column {
    id: root

    required property QtObject pane

    readonly property color green: Qt.rgba(0.20, 0.78, 0.35, 1)
    readonly property bool showsGuide: pane.secondPiece === "guide"

    width: parent ? parent.width : implicitWidth
    spacing: 0

    component Spinner: BusyIndicator {
        running: visible
        implicitWidth: 20
        implicitHeight: 20
        scale: 0.7
        transformOrigin: Item.Center
        palette.dark: Qt.rgba(1, 1, 1, 0.7)
    }

    component StatusLine: Row {
        id: status
        property bool ready
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: status.ready ? Qt.rgba(root.green.r, root.green.g, root.green.b, 0.9) : Qt.rgba(1, 1, 1, 0.28)
        }
        Text {
            objectName: "spotifyConnectionLine"
            anchors.verticalCenter: parent.verticalCenter
            text: root.pane.connectionLine
            color: Qt.rgba(1, 1, 1, 0.70)
            font.family: Typography.ui
            font.pixelSize: 11
            font.weight: Font.Medium
            maximumLineCount: 1
        }
    }

    // The Client ID entry and its "Save": 220 wide in the guide, 200 in the row.
    component ClientIDEntry: Row {
        id: entry
        property real fieldWidth: 220
        spacing: 6
        SettingsTextField {
            objectName: "spotifyClientIDField"
            anchors.verticalCenter: parent.verticalCenter
            fieldWidth: entry.fieldWidth
            placeholder: "Client ID"
            text: root.pane.clientIDDraft
            onEdited: text => root.pane.clientIDDraft = text
            onSubmitted: root.pane.commitClientID()
        }
        SettingsButton {
            objectName: "spotifyClientIDSave"
            anchors.verticalCenter: parent.verticalCenter
            text: "Save"
            enabled: root.pane.canSave
            onClicked: root.pane.commitClientID()
        }
    }

    component MaskedID: Row {
        id: masked
        signal change()
        spacing: 8
        Text {
            objectName: "spotifyMaskedID"
            anchors.verticalCenter: parent.verticalCenter
            text: root.pane.maskedID
            color: Qt.rgba(1, 1, 1, 0.75)
            font.family: Typography.family("monospaced")
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        SettingsButton {
            objectName: "spotifyChangeClientID"
            anchors.verticalCenter: parent.verticalCenter
            text: "Change"
            onClicked: masked.change()
        }
    }

    SetupStepRow {
        objectName: "spotifyHeaderRow"
        icon: "music.note.list"
        title: "Playlists and Liked Songs"
        subtitle: root.pane.headerSubtitle

        Row {
            spacing: 8
            Spinner {
                objectName: "spotifyHeaderSpinner"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.pane.headerSpinner
            }
            StatusLine {
                objectName: "spotifyStatusLine"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.pane.headerSpinner
                ready: root.pane.ready
            }
            SettingsButton {
                objectName: "spotifyHeaderButton"
                anchors.verticalCenter: parent.verticalCenter
                text: root.pane.headerButton
                tint: root.pane.headerButtonProminent ? SettingsTint.source : undefined
                onClicked: root.pane.headerAction()
            }
        }
    }

    Item {
        id: guideSlot
        objectName: "spotifyGuide"
        width: root.width
        height: root.showsGuide ? guide.implicitHeight : 0
        visible: opacity > 0
        opacity: root.showsGuide ? 1 : 0
        clip: true
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }

        Column {
            id: guide
            x: 42
            y: root.showsGuide ? 0 : -4
            width: root.width - 42 - 12
            topPadding: 11
            bottomPadding: 11
            spacing: 10
            Behavior on y { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }

            Repeater {
                model: root.pane.steps
                delegate: Row {
                    id: stepRow
                    required property var modelData
                    readonly property bool done: modelData.done
                    readonly property bool active: modelData.active
                    objectName: "spotifyStep" + modelData.number
                    width: guide.width
                    spacing: 10

                    Item {
                        width: 18
                        height: 19
                        Rectangle {
                            objectName: "stepBadge"
                            y: 1
                            width: 18
                            height: 18
                            radius: 9
                            color: stepRow.done ? Qt.rgba(root.green.r, root.green.g, root.green.b, 0.85)
                                 : stepRow.active ? Qt.rgba(SettingsTint.source.r, SettingsTint.source.g, SettingsTint.source.b, 0.7)
                                 : Qt.rgba(1, 1, 1, 0.08)
                            Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.InOutQuad } }
                            Text {
                                objectName: "stepCheck"
                                anchors.centerIn: parent
                                visible: stepRow.done
                                text: "\u2713"
                                color: "white"
                                font.family: Typography.ui
                                font.pixelSize: 10
                                font.bold: true
                            }
                            Text {
                                anchors.centerIn: parent
                                visible: !stepRow.done
                                text: String(stepRow.modelData.number)
                                color: Qt.rgba(1, 1, 1, stepRow.active ? 0.95 : 0.5)
                                font.family: Typography.ui
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                            }
                        }
                    }

                    Column {
                        width: stepRow.width - 18 - 10
                        spacing: 4
                        Text {
                            id: stepTitle
                            objectName: "stepTitle"
                            width: parent.width
                            text: stepRow.modelData.title
                            wrapMode: Text.Wrap
                            color: Qt.rgba(1, 1, 1, stepRow.done || stepRow.active ? 0.92 : 0.5)
                            font.family: Typography.ui
                            font.pixelSize: 13
                            font.weight: stepRow.active ? Font.DemiBold : Font.Medium
                            Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.InOutQuad } }
                            // Struck through in a fainter white than the text.
                            Rectangle {
                                objectName: "stepStrike"
                                visible: stepRow.done
                                y: stepTitle.font.pixelSize * 0.6
                                width: Math.min(stepTitle.contentWidth, stepTitle.width)
                                height: 1
                                color: Qt.rgba(1, 1, 1, 0.35)
                            }
                        }
                        Text {
                            objectName: "stepDetail"
                            visible: stepRow.active
                            width: parent.width
                            text: stepRow.modelData.detail
                            wrapMode: Text.Wrap
                            color: Qt.rgba(1, 1, 1, 0.55)
                            font.family: Typography.ui
                            font.pixelSize: 11
                        }
                        Item {
                            visible: stepRow.active
                            width: parent.width
                            height: controls.item ? controls.item.implicitHeight + 2 : 0
                            Loader {
                                id: controls
                                y: 2
                                sourceComponent: stepRow.modelData.number === 1 ? stepOneControls
                                               : stepRow.modelData.number === 2 ? stepTwoControls
                                               : stepThreeControls
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "spotifyAuthMessage"
                visible: root.pane.lastAuthMessage.length > 0
                width: guide.width
                text: root.pane.lastAuthMessage
                wrapMode: Text.Wrap
                color: Qt.rgba(1, 0.62, 0.04, 0.9)
                font.family: Typography.ui
                font.pixelSize: 11
                font.weight: Font.Medium
            }
            Text {
                objectName: "spotifyFootnote"
                width: guide.width
                text: "Spotify allows this for Premium accounts. Larkspin never sees your Spotify password."
                wrapMode: Text.Wrap
                color: Qt.rgba(1, 1, 1, 0.55)
                font.family: Typography.ui
                font.pixelSize: 11
            }
        }
    }

    Component {
        id: stepOneControls
        Row {
            spacing: 8
            SettingsButton {
                objectName: "spotifyOpenDashboard"
                anchors.verticalCenter: parent.verticalCenter
                text: "Open Dashboard"
                tint: SettingsTint.source
                onClicked: root.pane.openDashboard()
            }
            SettingsButton {
                id: copyButton
                objectName: "spotifyCopyMenu"
                anchors.verticalCenter: parent.verticalCenter
                width: 130
                text: root.pane.copyMenuTitle
                onClicked: copyMenu.popup(copyButton, 0, copyButton.height)
                Menu {
                    id: copyMenu
                    objectName: "spotifyCopyItems"
                    Repeater {
                        model: ["Name", "Description", "Redirect URI"]
                        delegate: MenuItem {
                            required property string modelData
                            text: modelData
                            onTriggered: root.pane.copy(modelData)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: stepTwoControls
        Loader {
            sourceComponent: root.pane.hasID && !root.pane.editingClientID ? guideMasked : guideEntry
        }
    }
    Component {
        id: guideMasked
        MaskedID { onChange: root.pane.changeInGuide() }
    }
    Component {
        id: guideEntry
        ClientIDEntry { fieldWidth: 220 }
    }

    Component {
        id: stepThreeControls
        Row {
            spacing: 6
            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.pane.connecting
            }
            SettingsButton {
                objectName: "spotifyGuideCancel"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.pane.connecting
                text: "Cancel"
                onClicked: root.pane.cancelConnect()
            }
            SettingsButton {
                objectName: "spotifyConnect"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.pane.connecting
                text: "Connect"
                tint: SettingsTint.source
                enabled: root.pane.hasID
                onClicked: root.pane.connect()
            }
        }
    }

    SetupStepRow {
        objectName: "spotifyClientIDRow"
        visible: root.pane.secondPiece === "clientIDRow"
        icon: "key"
        title: "Client ID"
        subtitle: root.pane.clientIDSubtitle

        Loader {
            sourceComponent: root.pane.editingClientID ? rowEntry : rowMasked
        }
    }
    Component {
        id: rowMasked
        MaskedID { onChange: root.pane.changeFromRow() }
    }
    Component {
        id: rowEntry
        ClientIDEntry { fieldWidth: 200 }
    }
}
