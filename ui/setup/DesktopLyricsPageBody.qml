import QtQuick
import Larkspin

// The Desktop page over its DesktopLyricsPageModel: the preview, then every
// desktop-lyrics choice in four cards. Nothing here is ever disabled: every
// choice can be made while desktop lyrics are off, and the preview shows it.
Column {
    id: root

    required property QtObject page

    width: parent ? parent.width : 0
    spacing: 20

    DesktopLyricsSettingsPreview {
        objectName: "desktopLyricsPreview"
        width: root.width
        page: root.page
    }

    SetupCard {
        objectName: "desktopOnYourDesktopCard"
        width: root.width
        title: "On your desktop"
        SetupStepRow {
            objectName: "desktopLyricsRow"
            icon: "music.mic"
            title: "Desktop lyrics"
            subtitle: "The line that is playing, on your wallpaper behind your windows. For songs that have time-synced lyrics."
            SettingsSwitch {
                objectName: "desktopLyricsSwitch"
                regular: true
                label: "Desktop lyrics"
                on: root.page.isOn
                onToggledTo: (value) => root.page.isOn = value
            }
        }
        SetupStepRow {
            objectName: "desktopPositionRow"
            icon: "rectangle.dashed"
            title: "Position"
            SettingsPopUpMenu {
                objectName: "desktopPositionMenu"
                title: "Position"
                labels: root.page.positionLabels
                selection: root.page.position
                onPicked: (index) => root.page.position = index
            }
        }
        SetupStepRow {
            objectName: "desktopCurrentLineRow"
            icon: "align.vertical.center"
            title: "Current line"
            SettingsPopUpMenu {
                objectName: "desktopCurrentLineMenu"
                title: "Current line"
                labels: root.page.currentLineLabels
                selection: root.page.currentLine
                onPicked: (index) => root.page.currentLine = index
            }
        }
        SetupStepRow {
            objectName: "desktopLinesRow"
            icon: "line.3.horizontal"
            title: "Lines"
            SettingsPopUpMenu {
                objectName: "desktopLinesMenu"
                title: "Lines"
                labels: root.page.lineCountLabels
                selection: root.page.lineCount
                onPicked: (index) => root.page.lineCount = index
            }
        }
        // The movement row with its note close under it, as one row.
        Column {
            objectName: "desktopMovementGroup"
            width: parent ? parent.width : 0
            SetupStepRow {
                objectName: "desktopMovementRow"
                icon: "waveform"
                title: "Movement"
                subtitle: root.page.movementDescription
                SettingsPopUpMenu {
                    objectName: "desktopMovementMenu"
                    title: "Movement"
                    labels: root.page.movementLabels
                    selection: root.page.movement
                    onPicked: (index) => root.page.movement = index
                }
            }
            Text {
                objectName: "desktopMovementNote"
                visible: text.length > 0
                width: parent.width
                leftPadding: 42
                rightPadding: 12
                topPadding: -9
                bottomPadding: 11
                text: root.page.movementNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Qt.rgba(1, 1, 1, 0.55)
                font.family: Typography.ui
                font.pixelSize: 11
            }
        }
        SetupStepRow {
            objectName: "desktopTextColourRow"
            icon: "paintpalette"
            title: "Text colour"
            SettingsPopUpMenu {
                objectName: "desktopTextColourMenu"
                title: "Text colour"
                labels: root.page.textColourLabels
                icons: root.page.textColourIcons
                selection: root.page.textColour
                onPicked: (index) => root.page.textColour = index
            }
        }
        SetupStepRow {
            objectName: "desktopFontRow"
            icon: "textformat"
            title: "Font"
            SettingsPopUpMenu {
                objectName: "desktopFontMenu"
                title: "Font"
                labels: root.page.fontStyleLabels
                selection: root.page.fontStyle
                onPicked: (index) => root.page.fontStyle = index
            }
        }
    }

    SetupCard {
        objectName: "desktopEnergyCard"
        width: root.width
        title: "Energy"
        SetupStepRow {
            objectName: "desktopPauseOnBatteryRow"
            icon: "battery.50"
            title: "Pause on battery"
            subtitle: "The lyrics stop while your computer runs on battery and come back when you plug in."
            SettingsSwitch {
                objectName: "desktopPauseOnBatterySwitch"
                label: "Pause on battery"
                on: root.page.pausesOnBattery
                onToggledTo: (value) => root.page.pausesOnBattery = value
            }
        }
        SetupStepRow {
            objectName: "desktopSaveEnergyRow"
            icon: "leaf"
            title: "Save energy automatically"
            subtitle: "Switches to Still while your computer is saving battery or running hot, and back again after."
            SettingsSwitch {
                objectName: "desktopSaveEnergySwitch"
                label: "Save energy automatically"
                on: root.page.savesEnergyAutomatically
                onToggledTo: (value) => root.page.savesEnergyAutomatically = value
            }
        }
    }

    SetupCard {
        objectName: "desktopWhereCard"
        width: root.width
        title: "Where it shows"
        SetupStepRow {
            objectName: "desktopDisplaysRow"
            icon: "display.2"
            title: "Displays"
            SettingsPopUpMenu {
                objectName: "desktopDisplaysMenu"
                title: "Displays"
                labels: root.page.displaysLabels
                selection: root.page.displays
                onPicked: (index) => root.page.displays = index
            }
        }
    }

    SetupCard {
        objectName: "desktopPrivacyCard"
        width: root.width
        title: "Privacy"
        footer: "Lyrics on your desktop can show up in screenshots and recordings. Turn them off with the desktop button in the player."
        SetupStepRow {
            objectName: "desktopHideWhileMirroringRow"
            icon: "eye.slash"
            title: "Hide while mirroring"
            subtitle: "Hides the lyrics while a display is mirrored to a projector or TV."
            SettingsSwitch {
                objectName: "desktopHideWhileMirroringSwitch"
                label: "Hide while mirroring"
                on: root.page.hidesWhileMirroring
                onToggledTo: (value) => root.page.hidesWhileMirroring = value
            }
        }
    }
}
