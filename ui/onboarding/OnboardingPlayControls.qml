import QtQuick
import Larkspin

// The play page's controls for the first pick: the status line of the Music
// app or Spotify, the Safari checklist for YouTube, or the browser choice
// with the chosen browser's stepper; nothing for a source the settings
// finish.
Item {
    id: root

    required property var flow
    readonly property var palette: SetupTokens.palette
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        width: root.width
        sourceComponent: ({
            "statusLabel": statusLabel,
            "safariChecklist": checklist,
            "browserChoice": browserChoice,
        })[root.flow.playControls] || null
    }

    Component {
        id: statusLabel
        Item {
            implicitHeight: root.flow.statusText.length > 0 ? 24 : 0
            Row {
                objectName: "playStatus"
                visible: root.flow.statusText.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.flow.statusIsWarning ? "questionmark.circle" : "checkmark.circle.fill"
                    size: 13
                    weight: "semibold"
                    color: root.flow.statusIsWarning ? root.palette.warning : root.palette.success
                }
                Text {
                    objectName: "playStatusText"
                    text: root.flow.statusText
                    color: root.flow.statusIsWarning ? root.palette.warning : root.palette.success
                    font.family: Typography.ui
                    font.pixelSize: SetupTokens.bodySize
                    font.weight: Typography.weight("semibold")
                }
            }
        }
    }

    Component {
        id: checklist
        Item {
            implicitHeight: steps.implicitHeight + 8
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: root.palette.fillRest
                border.width: 1
                border.color: root.palette.hairline
            }
            OnboardingStepList {
                id: steps
                objectName: "playSteps"
                x: 2
                y: 4
                width: parent.width - 4
                rows: root.flow.playSteps
                showsHeader: false
                connectors: false
            }
        }
    }

    Component {
        id: browserChoice
        Column {
            spacing: 12
            SettingsSegmentedControl {
                objectName: "browserPicker"
                Accessible.name: "Where do you play YouTube?"
                options: [{ id: "safari", title: "Safari" }, { id: "chrome", title: "Chrome" }]
                selection: root.flow.browser
                onPicked: id => root.flow.chooseBrowser(id)
            }
            OnboardingStepList {
                objectName: root.flow.browser === "chrome" ? "chromeStepper" : "safariStepper"
                width: parent.width
                rows: root.flow.browser === "chrome" ? root.flow.chromeRows : root.flow.safariRows
                header: root.flow.browser === "chrome" ? root.flow.chromeHeader : root.flow.safariHeader
                ready: root.flow.browser === "chrome" ? root.flow.chromeReady : root.flow.safariAllDone
                offersRecheck: root.flow.browser === "chrome" ? root.flow.recheckOffered && !root.flow.chromeReady : true
                connectorsLit: root.flow.browser === "chrome" ? [root.flow.chromeConnectorLit]
                                                               : root.flow.safariConnectorsLit
                onAction: name => root.flow.stepAction(name)
            }
        }
    }
}
