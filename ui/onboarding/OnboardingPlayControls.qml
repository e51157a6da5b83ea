import QtQuick
import Larkspin

// The play page's controls for the first pick: the status line of the Music
// app or Spotify, the Safari checklist for YouTube, or the browser choice
// with the chosen browser's stepper; nothing for a source the settings
// finish. The browser choice and the Safari checklist replace each other
// with ChromeOfferMotion's transitions, and so do the two browsers' steps.
Item {
    id: root

    required property var flow
    // The YouTube steppers' state (OnboardingYouTubeSteps).
    readonly property var steps: flow.youtubeSteps
    readonly property var palette: SetupTokens.palette
    implicitHeight: swap.implicitHeight

    OnboardingSwap {
        id: swap
        objectName: "playControlsSwap"
        width: root.width
        flow: root.flow
        key: root.flow.playControls
        views: ({ "statusLabel": statusLabel, "safariChecklist": checklist, "browserChoice": browserChoice })
        motions: ({ "safariChecklist": "safariLeaves", "browserChoice": "choiceArrives" })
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
            // Without Safari there is nothing to choose: the Chromium steps
            // show alone.
            SettingsSegmentedControl {
                id: picker
                objectName: "browserPicker"
                visible: root.steps.offersSafari
                Accessible.name: "Where do you play YouTube?"
                options: [{ id: "safari", title: "Safari" }, { id: "chrome", title: "Chrome" }]
                onPicked: id => root.steps.chooseBrowser(id)
            }
            // A click writes the control's selection itself; the flow's
            // browser still wins whenever it changes.
            Binding {
                target: picker
                property: "selection"
                value: root.steps.browser
            }
            OnboardingSwap {
                objectName: "browserStepsSwap"
                width: parent.width
                flow: root.flow
                key: root.steps.browser
                views: ({ "safari": safariSteps, "chrome": chromeSteps })
                motions: ({ "safari": "steps", "chrome": "steps" })
            }
        }
    }

    Component {
        id: chromeSteps
        OnboardingChromeStepper {
            objectName: "chromeStepper"
            rows: root.steps.chromeRows
            header: root.steps.chromeHeader
            ready: root.steps.chromeReady
            offersRecheck: root.steps.recheckOffered
            connectorLit: root.steps.chromeConnectorLit
            onAction: name => root.steps.stepAction(name)
        }
    }

    Component {
        id: safariSteps
        Column {
            spacing: 12
            OnboardingStepList {
                objectName: "safariStepper"
                width: parent.width
                rows: root.steps.safariRows
                header: root.steps.safariHeader
                ready: root.steps.safariAllDone
                offersRecheck: true
                connectorsLit: root.steps.safariConnectorsLit
                onAction: name => root.steps.stepAction(name)
            }
            // The guide fades in and out with the stepper's facts.
            Loader {
                id: guideLoader
                width: parent.width
                active: root.steps.guideShown || opacity > 0
                visible: active
                opacity: root.steps.guideShown ? 1 : 0
                height: root.steps.guideShown && item ? item.implicitHeight : 0
                Behavior on opacity { NumberAnimation { duration: Motion.reduceMotion ? 140 : 300; easing: Motion.easeInOut } }
                sourceComponent: SafariGuideView {
                    guide: root.steps.guide
                    youtubeConnected: root.steps.safariYouTubeConnected
                }
            }
        }
    }
}
