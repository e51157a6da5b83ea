import QtQuick
import Larkspin

// The YouTube page over a YouTubePage: the full card (browser choice, the
// Safari or Chromium extension, connection, background playback, account)
// and the Chrome link,
// or, before setup is done and while YouTube is not ready, the setup card.
Column {
    id: root

    required property QtObject page
    readonly property var v: page.view

    width: parent ? parent.width : 0
    spacing: 20

    component Pill: StatusPill {
        required property var spec
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        text: spec.text
        isReady: spec.ready
        isNeutral: spec.neutral
    }

    // Inline components see none of the file's ids: the row takes its page.
    component AccountRow: SetupStepRow {
        id: account
        required property QtObject page
        visible: page.view.hasAccount
        icon: page.view.accountIcon
        title: "YouTube Account"
        subtitle: page.view.accountSubtitle
        Pill {
            objectName: "accountPill"
            spec: account.page.view.accountPill
        }
        SettingsButton {
            objectName: "accountButton"
            visible: text !== ""
            text: account.page.view.accountButton
            onClicked: account.page.accountAction()
        }
    }

    SetupCard {
        objectName: "youtubeCard"
        visible: root.v.fullCard
        width: root.width
        title: "YouTube"

        SetupStepRow {
            objectName: "browserChoiceRow"
            visible: root.v.showsBrowserChoice
            icon: "globe"
            title: "Play YouTube in"
            SettingsSegmentedControl {
                objectName: "browserControl"
                options: [{ id: "safari", title: "Safari" }, { id: "chrome", title: root.page.chromeOptionTitle }]
                selection: root.v.selectedBrowser
                onPicked: id => {
                    root.page.chooseBrowser(id)
                    selection = Qt.binding(() => root.v.selectedBrowser)
                }
            }
        }
        SetupStepRow {
            objectName: "safariExtensionRow"
            icon: root.v.showsSafariActions ? "safari" : "puzzlepiece.extension"
            title: root.v.extensionTitle
            subtitle: root.v.extensionSubtitle
            Pill {
                objectName: "extensionPill"
                spec: root.v.extensionPill
            }
            SettingsButton {
                objectName: "openSafariExtensionsButton"
                visible: root.v.showsSafariActions
                text: "Open Safari Extensions"
                onClicked: root.page.openSafariExtensions()
            }
            SettingsButton {
                objectName: "getExtensionButton"
                visible: root.v.showsGetExtension
                text: "Get it"
                onClicked: root.page.getExtension()
            }
        }
        SetupStepRow {
            objectName: "connectionRow"
            icon: "play.rectangle.on.rectangle"
            title: "YouTube Connection"
            subtitle: root.v.connectionHint
            Pill {
                objectName: "connectionPill"
                spec: root.v.connectionPill
            }
            SettingsButton {
                objectName: "openYouTubeButton"
                visible: text !== ""
                text: root.v.openYouTubeTitle
                onClicked: root.page.openYouTube()
            }
        }
        SetupStepRow {
            objectName: "backgroundPlaybackRow"
            visible: root.v.showsBackgroundPlayback
            icon: "bolt.horizontal.circle"
            title: "Background Playback"
            subtitle: root.v.backgroundSubtitle
            SettingsButton {
                objectName: "showMeHowButton"
                visible: root.v.showsSafariActions
                text: "Show me how"
                onClicked: root.page.setShowsAutoPlayHelp(true)
                SettingsHelpPopover {
                    objectName: "autoPlayPopover"
                    shown: root.page.showsAutoPlayHelp
                    textWidth: 300
                    heading: "Allow Auto-Play for YouTube"
                    actionTitle: "Open YouTube in Safari"
                    onAction: root.page.openYouTubeInSafari()
                    onDismissed: root.page.setShowsAutoPlayHelp(false)
                    Repeater {
                        model: [
                            "In Safari, open " + root.page.youtubeHost + ".",
                            "Safari menu, then Settings, then Websites.",
                            "Choose Auto-Play on the left.",
                            "Set " + root.page.youtubeHost + " to Allow All Auto-Play."
                        ]
                        delegate: Row {
                            required property int index
                            required property string modelData
                            objectName: "autoPlayStep"
                            spacing: 8
                            Rectangle {
                                width: 16
                                height: 16
                                radius: 8
                                color: Qt.rgba(SettingsTint.playback.r, SettingsTint.playback.g, SettingsTint.playback.b, 0.6)
                                Text {
                                    anchors.centerIn: parent
                                    text: index + 1
                                    color: Qt.rgba(1, 1, 1, 0.9)
                                    font.family: Typography.ui
                                    font.pixelSize: 11
                                    font.weight: Typography.weight("semibold")
                                }
                            }
                            Text {
                                width: 300 - 24
                                text: modelData
                                wrapMode: Text.Wrap
                                color: Qt.rgba(1, 1, 1, 0.6)
                                font.family: Typography.ui
                                font.pixelSize: 11
                                font.weight: Typography.weight("medium")
                            }
                        }
                    }
                    Text {
                        width: 300
                        text: "Without it, Safari can refuse to start a song while the tab is hidden, especially on battery."
                        wrapMode: Text.Wrap
                        color: Qt.rgba(1, 1, 1, 0.55)
                        font.family: Typography.ui
                        font.pixelSize: 11
                    }
                }
            }
        }
        AccountRow {
            objectName: "accountRow"
            page: root.page
        }
    }

    // Stays laid out until its fade-out ends; no clicks while it goes.
    UseChromeInsteadLink {
        visible: opacity > 0
        enabled: root.v.showsChromeLink
        x: 12
        model: root.page.model
        opacity: root.v.showsChromeLink ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: Motion.reduceMotion ? 140 : Motion.settleDuration; easing: Motion.settle }
        }
    }

    SetupCard {
        objectName: "youtubeSetupCard"
        visible: !root.v.fullCard
        width: root.width
        title: "YouTube Setup"
        footer: root.v.setupFooter

        SetupStepRow {
            objectName: "setupExtensionRow"
            icon: root.v.showsSafariActions ? "safari" : "puzzlepiece.extension"
            title: root.v.showsSafariActions ? "Safari extension" : root.v.extensionTitle
            subtitle: root.v.setupSubtitle
            Pill {
                objectName: "setupPill"
                spec: root.v.setupPill
            }
            SettingsButton {
                objectName: "setupOpenSafariExtensionsButton"
                visible: root.v.showsSafariActions
                text: "Open Safari Extensions"
                onClicked: root.page.openSafariExtensions()
            }
            SettingsButton {
                objectName: "setupGetExtensionButton"
                visible: root.v.showsGetExtension
                text: "Get it"
                onClicked: root.page.getExtension()
            }
        }
        AccountRow {
            objectName: "setupAccountRow"
            page: root.page
        }
    }
}
