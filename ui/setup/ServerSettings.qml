import QtQuick
import Larkspin

// The Server page: one card over a ServerPage, which decides every row,
// text and enabled state and runs every action.
Column {
    id: root

    required property QtObject page

    spacing: 20

    SetupCard {
        width: root.width
        title: "Server"
        footer: "Stored in this computer's keyring only, never synced and never sent to Larkspin. Header values are treated as secrets. HTTPS is required except on your own network, where you can trust one self-signed certificate per host."

        SetupStepRow {
            icon: "music.note.house"
            accent: SettingsTint.source
            title: "Self-hosted Music Server"
            subtitle: "Beta. Stream your own music library from a Subsonic or Navidrome server."
            SettingsSwitch {
                objectName: "selfHostedSwitch"
                label: "Self-hosted Music Server"
                on: root.page.switches.values.selfHostedEnabled === true
                onToggledTo: value => root.page.switches.set("selfHostedEnabled", value)
            }
        }
        SetupStepRow {
            objectName: "serverURLRow"
            visible: root.page.showsServerRows
            icon: "server.rack"
            accent: SettingsTint.source
            title: "Server URL"
            subtitle: root.page.serverSubtitle
            SettingsTextField {
                objectName: "serverURLField"
                placeholder: "https://music.example.com"
                text: root.page.serverURL
                onEdited: text => root.page.serverURL = text
            }
        }
        SetupStepRow {
            visible: root.page.showsServerRows
            icon: "key"
            accent: SettingsTint.source
            title: "Sign in with"
            subtitle: root.page.authSubtitle
            SettingsSegmentedControl {
                objectName: "authModeControl"
                options: [{ id: "password", title: "Password" }, { id: "apiKey", title: "API key" }]
                selection: root.page.authMode
                onPicked: id => {
                    root.page.authMode = id
                    selection = Qt.binding(() => root.page.authMode)
                }
            }
        }
        SetupStepRow {
            visible: root.page.showsApiKeyRow
            icon: "key"
            accent: SettingsTint.source
            title: "API Key"
            SettingsTextField {
                objectName: "apiKeyField"
                placeholder: "api key"
                secret: true
                text: root.page.apiKey
                onEdited: text => root.page.apiKey = text
            }
        }
        SetupStepRow {
            visible: root.page.showsPasswordRows
            icon: "person"
            accent: SettingsTint.source
            title: "Username"
            SettingsTextField {
                objectName: "usernameField"
                placeholder: "username"
                text: root.page.username
                onEdited: text => root.page.username = text
            }
        }
        SetupStepRow {
            visible: root.page.showsPasswordRows
            icon: "lock"
            accent: SettingsTint.source
            title: "Password"
            SettingsTextField {
                objectName: "passwordField"
                placeholder: "password"
                secret: true
                text: root.page.password
                onEdited: text => root.page.password = text
            }
        }
        SetupStepRow {
            visible: root.page.showsServerRows
            icon: "shield.lefthalf.filled"
            accent: SettingsTint.source
            title: "Access Headers"
            subtitle: root.page.headerSubtitle
            controlBelow: true
            Row {
                spacing: 6
                SettingsTextField {
                    objectName: "headerNameField"
                    fieldWidth: 150
                    placeholder: "header name"
                    text: root.page.headerName
                    onEdited: text => root.page.headerName = text
                }
                SettingsTextField {
                    objectName: "headerValueField"
                    fieldWidth: 150
                    placeholder: "value"
                    secret: true
                    text: root.page.headerValue
                    onEdited: text => root.page.headerValue = text
                }
                SettingsButton {
                    objectName: "addHeaderButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Add"
                    enabled: root.page.canAddHeader
                    onClicked: root.page.addHeader()
                }
            }
        }
        Repeater {
            model: root.page.showsServerRows ? root.page.headerNames : []
            delegate: SetupStepRow {
                required property string modelData
                objectName: "headerRow"
                icon: "number"
                accent: SettingsTint.source
                title: modelData
                subtitle: "Sent with every request to your server. Value kept in this computer's keyring."
                SettingsButton {
                    objectName: "removeHeaderButton"
                    text: "Remove"
                    onClicked: root.page.removeHeader(modelData)
                }
            }
        }
        SetupStepRow {
            objectName: "certificatePromptRow"
            visible: root.page.showsCertificatePrompt
            icon: "lock.trianglebadge.exclamationmark"
            accent: SettingsTint.source
            title: root.page.certificateTitle
            subtitle: root.page.certificateDetail
            controlBelow: true
            Row {
                spacing: 8
                SettingsButton {
                    objectName: "trustButton"
                    text: root.page.trustButton
                    onClicked: root.page.trustCertificate()
                }
                SettingsButton {
                    objectName: "notNowButton"
                    text: "Not Now"
                    onClicked: root.page.declineCertificate()
                }
            }
        }
        SetupStepRow {
            objectName: "trustedCertificateRow"
            visible: root.page.showsTrustedCertificate
            icon: "lock.shield"
            accent: SettingsTint.source
            title: "Trusted Certificate"
            subtitle: root.page.trustedCertificateSubtitle
            SettingsButton {
                objectName: "forgetCertificateButton"
                text: "Forget"
                onClicked: root.page.forgetCertificate()
            }
        }
        SetupStepRow {
            objectName: "connectionRow"
            visible: root.page.showsServerRows
            icon: "checkmark.seal"
            accent: SettingsTint.source
            title: "Connection"
            subtitle: root.page.statusMessage
            value: root.page.connectionValue
            SettingsButton {
                objectName: "testAndSaveButton"
                text: "Test and Save"
                enabled: root.page.canTest
                onClicked: root.page.testAndSave()
            }
        }
        SetupStepRow {
            objectName: "disconnectRow"
            visible: root.page.showsDisconnect
            icon: "xmark.circle"
            accent: SettingsTint.source
            title: "Disconnect from the server"
            SettingsButton {
                objectName: "disconnectButton"
                text: "Disconnect"
                onClicked: root.page.disconnect()
            }
        }
    }
}
