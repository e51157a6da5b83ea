import QtQuick
import QtQuick.Controls
import Larkspin

// After a crash of the previous run: what the user was doing and, if they
// want a reply, their address. "Send Note" is the default and sends only
// when either field holds something; "Not Now", Escape and closing the
// window skip.
Window {
    id: root

    required property QtObject note

    title: "Larkspin"
    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    color: Qt.rgba(0.13, 0.13, 0.14, 1)
    width: 340 + 40
    height: body.implicitHeight + 40
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    onClosing: root.note.skip()

    Item {
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: root.note.skip()
        Keys.onReturnPressed: if (root.note.canSend) root.note.send()

        Column {
            id: body
            x: 20
            y: 20
            width: 340
            spacing: 6

            Text {
                objectName: "crashMessage"
                width: parent.width
                wrapMode: Text.Wrap
                text: "Larkspin quit unexpectedly"
                color: Qt.rgba(1, 1, 1, 0.94)
                font.family: Typography.ui
                font.pixelSize: 13
                font.weight: Typography.weight("semibold")
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: "A crash report was sent, with nothing personal in it. A line about what you were doing helps."
                color: Qt.rgba(1, 1, 1, 0.7)
                font.family: Typography.ui
                font.pixelSize: 11
            }
            Item { width: 1; height: 6 }
            Text {
                text: "What were you doing?"
                color: Qt.rgba(1, 1, 1, 0.8)
                font.family: Typography.ui
                font.pixelSize: 11
            }
            ScrollView {
                width: 340
                height: 84
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                ScrollBar.vertical.policy: ScrollBar.AsNeeded
                background: Rectangle {
                    color: Qt.rgba(0, 0, 0, 0.25)
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.18)
                }
                TextArea {
                    id: noteBox
                    objectName: "crashNoteBox"
                    focus: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 4
                    bottomPadding: 4
                    color: Qt.rgba(1, 1, 1, 0.92)
                    font.family: Typography.ui
                    font.pixelSize: 13
                    text: root.note.note
                    onTextChanged: root.note.note = text
                    Keys.onEscapePressed: root.note.skip()
                    Component.onCompleted: forceActiveFocus()
                }
            }
            Item { width: 1; height: 6 }
            Text {
                text: "Email, if you want a reply"
                color: Qt.rgba(1, 1, 1, 0.8)
                font.family: Typography.ui
                font.pixelSize: 11
            }
            SettingsTextField {
                objectName: "crashEmailField"
                fieldWidth: 340
                placeholder: "Optional"
                text: root.note.email
                onEdited: (text) => root.note.email = text
                onSubmitted: if (root.note.canSend) root.note.send()
                Keys.onEscapePressed: root.note.skip()
            }
            Item { width: 1; height: 8 }
            Row {
                anchors.right: parent.right
                spacing: 8
                SettingsButton {
                    objectName: "crashNotNowButton"
                    text: "Not Now"
                    onClicked: root.note.skip()
                }
                SettingsButton {
                    objectName: "crashSendButton"
                    text: "Send Note"
                    tint: SettingsTint.updates
                    enabled: root.note.canSend
                    onClicked: root.note.send()
                }
            }
        }
    }
}
