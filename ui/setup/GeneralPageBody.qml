import QtQuick
import Larkspin

// The General page's cards over its GeneralPage model; nothing before the
// page is ready.
Column {
    id: root

    required property QtObject page
    readonly property QtObject settings: page.settings

    width: parent ? parent.width : 0
    spacing: 20
    visible: page.showsContent

    SetupCard {
        objectName: "updatesCard"
        width: root.width
        title: "Updates"
        SetupStepRow {
            objectName: "installUpdateRow"
            visible: root.page.updateAvailable
            icon: "arrow.down.circle.fill"
            accent: UpdateAccent.color
            title: root.page.updateTitle
            SettingsButton {
                objectName: "installUpdateButton"
                text: "Install Update"
                tint: UpdateAccent.color
                onClicked: root.page.checkForUpdates()
            }
        }
        SetupStepRow {
            objectName: "automaticUpdatesRow"
            icon: "arrow.down.circle"
            title: "Updates"
            subtitle: root.page.automaticUpdatesSubtitle
            SettingsButton {
                objectName: "checkForUpdatesButton"
                visible: root.page.canCheckForUpdates
                text: "Check for Updates…"
                onClicked: root.page.checkForUpdates()
            }
            SettingsSwitch {
                objectName: "automaticUpdatesSwitch"
                visible: root.page.offersAutomaticUpdates
                on: root.settings.autoUpdateChecksEnabled
                onToggledTo: (value) => root.settings.autoUpdateChecksEnabled = value
                label: "Automatic updates"
            }
        }
    }

    SetupCard {
        width: root.width
        title: "Startup"
        SetupStepRow {
            icon: "power.circle"
            title: "Open at login"
            subtitle: "Larkspin has no taskbar entry, so this is how it comes back after a restart."
            SettingsSwitch {
                objectName: "openAtLoginSwitch"
                on: root.settings.launchAtLogin
                onToggledTo: (value) => root.settings.launchAtLogin = value
                label: "Open at login"
            }
        }
    }

    SetupCard {
        objectName: "privacyCard"
        visible: root.page.offersCrashReports || root.page.offersUsageCounts
        width: root.width
        title: "Privacy"
        SetupStepRow {
            visible: root.page.offersCrashReports
            icon: "waveform.path.ecg"
            title: "Crash Reports"
            subtitle: "Sends anonymous crash reports so bugs get fixed."
            SettingsSwitch {
                objectName: "crashReportsSwitch"
                on: root.settings.crashReportsEnabled
                onToggledTo: (value) => root.settings.crashReportsEnabled = value
                label: "Crash Reports"
                PanelHelpTip { text: "Applies from the next launch" }
            }
        }
        SetupStepRow {
            visible: root.page.offersUsageCounts
            icon: "chart.bar"
            title: "Share anonymous usage counts"
            subtitle: "Sends anonymous counts of a few milestones, like first launch and first song, with the app and system version."
            SettingsSwitch {
                objectName: "usageCountsSwitch"
                on: root.settings.usageCountsEnabled
                onToggledTo: (value) => root.settings.usageCountsEnabled = value
                label: "Share anonymous usage counts"
            }
        }
    }

    SetupCard {
        width: root.width
        title: "Housekeeping"
        footer: "Larkspin is not affiliated with YouTube or Spotify."
        SetupStepRow {
            icon: "rectangle.on.rectangle"
            title: "Mini player"
            SettingsButton {
                objectName: "showMiniPlayerButton"
                text: "Show Mini Player"
                onClicked: root.page.showMiniPlayer()
            }
        }
        SetupStepRow {
            objectName: "clearCacheRow"
            icon: "externaldrive.badge.minus"
            title: "Clear Cache & Favourites"
            subtitle: root.page.cacheSubtitle
            SettingsButton {
                objectName: "clearCacheButton"
                text: root.page.clearButtonTitle
                enabled: !root.page.clearing
                onClicked: root.page.clearCacheFolderTapped()
            }
        }
        SetupStepRow {
            icon: "power"
            title: "Quit Larkspin"
            SettingsButton {
                objectName: "quitButton"
                text: "Quit"
                onClicked: root.page.confirmQuit()
            }
        }
    }
}
