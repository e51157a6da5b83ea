import QtQuick
import Larkspin

// The Apple Music page: the two permission rows over an AppleMusicPage, each
// button carrying its help popover; nothing before the page is ready. Without
// the Music app one row says so and offers nothing; without settings panes
// the popovers offer no button to open one.
Column {
    id: root

    required property QtObject page

    width: parent ? parent.width : 0
    spacing: 20
    visible: page.showsContent

    SetupCard {
        objectName: "appleMusicCard"
        width: root.width
        title: "Apple Music"

        SetupStepRow {
            objectName: "musicUnavailableRow"
            visible: !root.page.musicAvailable
            icon: "music.note"
            title: "Music app not installed"
            subtitle: root.page.unavailableLine
        }
        SetupStepRow {
            objectName: "musicAccessRow"
            visible: root.page.musicAvailable
            icon: "music.note"
            title: "Music Access"
            subtitle: root.page.accessStatus
            SettingsButton {
                id: accessButton
                objectName: "musicAccessButton"
                visible: text.length > 0
                text: root.page.accessButton
                onClicked: root.page.handleMusicAccessAction()
                SettingsHelpPopover {
                    objectName: "musicAccessPopover"
                    shown: root.page.showsAccessHelp
                    heading: "Music Access"
                    message: root.page.helpMessage
                    actionTitle: root.page.offersSystemSettings ? "Open System Settings" : ""
                    onAction: root.page.openMusicPrivacySettings()
                    onDismissed: root.page.dismissHelp()
                }
            }
        }
        SetupStepRow {
            objectName: "musicAutomationRow"
            visible: root.page.musicAvailable
            icon: "lock.shield"
            title: "Music App Control"
            subtitle: root.page.automationStatus
            SettingsButton {
                objectName: "musicAutomationButton"
                visible: text.length > 0
                text: root.page.automationButton
                onClicked: root.page.handleMusicAutomationAction()
                SettingsHelpPopover {
                    objectName: "musicAutomationPopover"
                    shown: root.page.showsAutomationHelp
                    heading: "Music Control"
                    message: root.page.helpMessage
                    actionTitle: root.page.offersSystemSettings ? "Open Automation Settings" : ""
                    onAction: root.page.openAutomationPermissions()
                    onDismissed: root.page.dismissHelp()
                }
            }
        }
    }
}
