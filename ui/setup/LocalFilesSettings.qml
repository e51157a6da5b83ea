import QtQuick
import Larkspin

// The Local files page: one card over a LocalFilesPage, which decides every
// row, text and enabled state.
Column {
    id: root

    required property QtObject page

    spacing: 20

    SetupCard {
        width: root.width
        title: "Local Files"
        footer: root.page.footer

        SetupStepRow {
            objectName: "localFilesSwitchRow"
            icon: "folder"
            accent: SettingsTint.source
            title: "Music files on this computer"
            subtitle: "FLAC, MP3, AAC, ALAC, WAV and AIFF from a folder you choose. Played by Larkspin itself."
            SettingsSwitch {
                objectName: "localFilesSwitch"
                label: "Music files on this computer"
                on: root.page.switches.values.localFilesEnabled
                onToggledTo: value => root.page.switches.set("localFilesEnabled", value)
            }
        }
        SetupStepRow {
            objectName: "localFilesFolderRow"
            visible: root.page.showsFolderRow
            icon: "folder.badge.gearshape"
            accent: SettingsTint.source
            title: root.page.folderTitle
            subtitle: root.page.folderSubtitle
            value: root.page.folderValue
            SettingsButton {
                objectName: "localFilesFolderButton"
                text: root.page.folderButton
                onClicked: root.page.chooseFolder()
            }
        }
        SetupStepRow {
            objectName: "localFilesRescanRow"
            visible: root.page.showsFolderActions
            icon: "arrow.clockwise"
            accent: SettingsTint.source
            title: "Rescan the folder"
            subtitle: root.page.rescanSubtitle
            SettingsButton {
                objectName: "localFilesRescanButton"
                text: "Rescan"
                enabled: root.page.rescanEnabled
                onClicked: root.page.rescan()
            }
        }
        SetupStepRow {
            objectName: "localFilesForgetRow"
            visible: root.page.showsFolderActions
            icon: "folder.badge.minus"
            accent: SettingsTint.source
            title: "Forget this folder"
            SettingsButton {
                objectName: "localFilesForgetButton"
                text: "Forget"
                onClicked: root.page.forgetFolder()
            }
        }
    }
}
