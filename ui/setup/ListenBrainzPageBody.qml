import QtQuick
import Larkspin

// The ListenBrainz page: the service card (the user token until connected,
// then the connected rows), then "What gets scrobbled". Every text and
// choice comes from the ScrobblingPages model.
Column {
    id: root

    required property QtObject page
    readonly property var card: page.listenBrainz

    width: parent ? parent.width : 0
    spacing: 20

    SetupCard {
        objectName: "listenBrainzCard"
        width: root.width
        title: "ListenBrainz"

        SetupStepRow {
            objectName: "listenBrainzTokenRow"
            visible: root.card.state !== "connected"
            icon: "waveform.path"
            title: "User token"
            subtitle: root.card.connectSubtitle
            controlBelow: true
            SettingsTextField {
                id: tokenField
                objectName: "listenBrainzTokenField"
                secret: true
                placeholder: "token"
                fieldWidth: 260
                enabled: !root.card.connecting
                text: root.page.tokenDraft
                onEdited: typed => root.page.tokenDraft = typed
            }
            SettingsButton {
                objectName: "listenBrainzConnectButton"
                anchors.verticalCenter: tokenField.verticalCenter
                text: root.card.connectTitle
                enabled: root.page.canConnectToken
                onClicked: root.page.connectListenBrainz()
            }
        }
        SetupStepRow {
            objectName: "listenBrainzSubmitRow"
            visible: root.card.state === "connected"
            icon: "waveform.path"
            title: "Submit listens to ListenBrainz"
            subtitle: "The open alternative. Same rule as Last.fm: half a song or four minutes."
            SettingsSwitch {
                objectName: "listenBrainzSubmitSwitch"
                label: "Submit listens to ListenBrainz"
                on: root.card.scrobbling
                onToggledTo: value => root.page.setListenBrainzScrobbling(value)
            }
        }
        SetupStepRow {
            objectName: "listenBrainzAccountRow"
            visible: root.card.state === "connected"
            icon: "person.crop.circle"
            title: root.card.connectedTitle
            subtitle: root.card.connectedSubtitle
            SettingsButton {
                objectName: "listenBrainzDisconnectButton"
                text: "Disconnect"
                onClicked: root.page.disconnectListenBrainz()
            }
        }
        SetupStepRow {
            objectName: "listenBrainzProfileRow"
            visible: root.card.state === "connected" && root.card.showsProfile
            icon: "safari"
            title: "Your ListenBrainz profile"
            SettingsButton {
                objectName: "listenBrainzProfileButton"
                text: "Open Profile"
                onClicked: root.page.openListenBrainzProfile()
            }
        }
        SetupStepRow {
            objectName: "listenBrainzQueueRow"
            visible: root.card.state === "connected" && root.card.queueTitle.length > 0
            icon: "tray.and.arrow.up"
            title: root.card.queueTitle
            SettingsButton {
                objectName: "listenBrainzSendNowButton"
                text: "Send Now"
                onClicked: root.page.sendListenBrainzNow()
            }
        }
    }

    ScrobblePreferencesCard {
        width: root.width
        page: root.page
    }
}
