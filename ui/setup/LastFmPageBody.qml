import QtQuick
import Larkspin

// The Last.fm page: the service card, whose rows follow the service's state
// (not configured, not connected, connected), then "What gets scrobbled".
// Every text and choice comes from the ScrobblingPages model.
Column {
    id: root

    required property QtObject page
    readonly property var card: page.lastfm

    width: parent ? parent.width : 0
    spacing: 20

    SetupCard {
        objectName: "lastfmCard"
        width: root.width
        title: "Last.fm"
        footer: root.card.footer

        SetupStepRow {
            objectName: "lastfmNotConfiguredRow"
            visible: root.card.state === "notConfigured"
            icon: "waveform.path"
            title: "Scrobble to Last.fm"
            subtitle: root.card.connectSubtitle
            value: "Unavailable"
        }
        SetupStepRow {
            objectName: "lastfmConnectRow"
            visible: root.card.state === "notConnected"
            icon: "waveform.path"
            title: "Scrobble to Last.fm"
            subtitle: root.card.connectSubtitle
            SettingsButton {
                objectName: "lastfmConnectButton"
                visible: !root.card.authorising
                text: "Connect Last.fm…"
                onClicked: root.page.connectLastFm()
            }
            SettingsButton {
                objectName: "lastfmCancelButton"
                visible: root.card.authorising
                text: "Cancel"
                onClicked: root.page.cancelLastFm()
            }
            SettingsButton {
                objectName: "lastfmDoneButton"
                visible: root.card.authorising
                text: "Done"
                tint: SettingsTint.updates
                onClicked: root.page.finishLastFm()
            }
        }
        SetupStepRow {
            objectName: "lastfmScrobbleRow"
            visible: root.card.state === "connected"
            icon: "waveform.path"
            title: "Scrobble what I play"
            subtitle: "Every source. A song counts once you have heard half of it or four minutes."
            SettingsSwitch {
                objectName: "lastfmScrobbleSwitch"
                label: "Scrobble what I play"
                on: root.card.scrobbling
                onToggledTo: value => root.page.setLastFmScrobbling(value)
            }
        }
        SetupStepRow {
            objectName: "lastfmAccountRow"
            visible: root.card.state === "connected"
            icon: "person.crop.circle"
            title: root.card.connectedTitle
            subtitle: root.card.connectedSubtitle
            SettingsButton {
                objectName: "lastfmDisconnectButton"
                text: "Disconnect"
                onClicked: root.page.disconnectLastFm()
            }
        }
        SetupStepRow {
            objectName: "lastfmProfileRow"
            visible: root.card.state === "connected" && root.card.showsProfile
            icon: "safari"
            title: "Your Last.fm profile"
            SettingsButton {
                objectName: "lastfmProfileButton"
                text: "Open Profile"
                onClicked: root.page.openLastFmProfile()
            }
        }
        SetupStepRow {
            objectName: "lastfmQueueRow"
            visible: root.card.state === "connected" && root.card.queueTitle.length > 0
            icon: "tray.and.arrow.up"
            title: root.card.queueTitle
            SettingsButton {
                objectName: "lastfmSendNowButton"
                text: "Send Now"
                onClicked: root.page.sendLastFmNow()
            }
        }
    }

    // "Done" is the default button while the sign-in waits.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible && root.card.authorising
        onActivated: root.page.finishLastFm()
    }

    ScrobblePreferencesCard {
        width: root.width
        page: root.page
    }
}
