import QtQuick
import Larkspin

// The Keyboard shortcuts page: the thirteen shortcut rows in their three
// groups with "Restore defaults", and the two pills' switches.
Column {
    id: root

    required property QtObject page
    readonly property QtObject settings: page.settings

    width: parent ? parent.width : 0
    spacing: 20

    SetupCard {
        objectName: "shortcutsCard"
        width: root.width
        title: "Shortcuts"
        Repeater {
            model: root.page.groups
            delegate: Column {
                id: group
                required property var modelData
                required property int index
                width: parent ? parent.width : 0
                // A faint gap sets the groups apart.
                topPadding: index > 0 ? 6 : 0
                Repeater {
                    model: group.modelData
                    delegate: ShortcutRow {
                        required property var modelData
                        objectName: "shortcutRow"
                        width: group.width
                        row: modelData
                    }
                }
            }
        }
        SetupStepRow {
            objectName: "restoreRow"
            icon: "arrow.counterclockwise"
            title: "Restore defaults"
            SettingsButton {
                objectName: "restoreButton"
                text: "Restore"
                enabled: root.page.restoreEnabled
                onClicked: root.page.restoreDefaults()
            }
        }
    }

    SetupCard {
        width: root.width
        title: "Search and recognition"
        footer: "Pills that open over any app."
        SetupStepRow {
            objectName: "quickSearchRow"
            icon: "magnifyingglass"
            title: "Quick Search"
            subtitle: root.page.quickSearchSubtitle
            SettingsSwitch { objectName: "quickSearchSwitch"; on: root.settings.quickSearchEnabled; onToggledTo: (value) => root.settings.quickSearchEnabled = value; label: "Quick Search" }
        }
        SetupStepRow {
            objectName: "recognitionRow"
            icon: "waveform.and.mic"
            title: "Recognise what is playing"
            subtitle: root.page.recognitionSubtitle
            SettingsSwitch { objectName: "recognitionSwitch"; visible: root.page.offersRecognition; on: root.settings.songRecognitionEnabled; onToggledTo: (value) => root.settings.songRecognitionEnabled = value; label: "Recognise what is playing" }
        }
    }
}
