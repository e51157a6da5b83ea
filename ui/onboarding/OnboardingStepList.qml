import QtQuick
import Larkspin

// The Safari stepper or checklist: an optional header (progress or "YouTube
// is ready" and Recheck), then one row per step with its indicator, title,
// detail or "Done", and the active step's buttons, with a connector bar
// between steps, in the palette's colours. The header's lines change with an
// ease-in-out of 0.3 s (0.14 s under reduce motion), and so does the list when
// the current step moves or a step completes: fills, strokes and text colours
// cross over, rows grow or shrink to their new height and an arriving detail
// and its buttons fade in. `rows` come from the flow (YouTubeStepsPolicy).
Column {
    id: root

    property var rows: []
    property string header
    property bool ready: false
    property bool showsHeader: true
    property bool offersRecheck: false
    property var connectorsLit: []
    property bool connectors: true
    signal action(string name)
    Component.onCompleted: latchHeader()

    readonly property var palette: SetupTokens.palette
    readonly property int changeDuration: Motion.reduceMotion ? 140 : 300
    spacing: 12

    // The header's two lines keep their last text while they fade out: the
    // count ("1 of 2 done") as "YouTube is ready" arrives, and back.
    readonly property var emptyRow: ({ number: 0, title: "", complete: false, active: false, secondLine: "",
                                       secondLineIsDone: false, actions: [], accessibilityValue: "" })
    property string shownCount
    property string shownReady
    function latchHeader() {
        if (header.endsWith(" done")) {
            shownCount = header
        } else {
            shownReady = header
        }
    }
    onHeaderChanged: latchHeader()

    // The header: "YouTube is ready" once no step is left, else the
    // progress; Recheck at the trailing edge while offered.
    Item {
        objectName: "stepperHeader"
        visible: root.showsHeader
        width: root.width
        height: Math.max(readyLine.implicitHeight, progressLine.implicitHeight, recheckLine.implicitHeight)

        OnboardingPresence {
            id: readyLine
            objectName: "stepperReady"
            anchors.verticalCenter: parent.verticalCenter
            shown: root.ready
            motion: "easeInOut"
            Row {
                spacing: 6
                // The palette's success circle with its checkmark.
                Item {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 13
                    height: 13
                    Rectangle {
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        radius: 6
                        color: root.palette.success
                    }
                    Symbol {
                        anchors.centerIn: parent
                        name: "checkmark"
                        size: 9
                        weight: "bold"
                        color: "white"
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.shownReady
                    color: root.palette.textPrimary
                    font.family: Typography.ui
                    font.pixelSize: SetupTokens.secondarySize
                    font.weight: Typography.weight("semibold")
                }
            }
        }
        OnboardingPresence {
            id: progressLine
            anchors.verticalCenter: parent.verticalCenter
            shown: !root.ready
            motion: "easeInOut"
            Text {
                id: progress
                objectName: "stepperProgress"
                text: root.shownCount
                color: root.palette.textSecondary
                font.family: Typography.ui
                font.pixelSize: SetupTokens.captionSize
                font.weight: Typography.weight("semibold")
            }
        }
        OnboardingPresence {
            id: recheckLine
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            shown: root.offersRecheck
            motion: "easeInOut"
            SetupTextButton {
                id: recheck
                objectName: "stepperRecheck"
                text: "Recheck"
                onClicked: root.action("recheck")
            }
        }
    }

    Column {
        width: root.width
        Repeater {
            // By count, so the rows outlive a change of facts.
            model: root.rows.length
            delegate: Column {
                id: entry
                required property int index
                // (A row about to go reads as an empty one.)
                readonly property var modelData: root.rows[index] || root.emptyRow
                width: root.width
                objectName: "stepEntry"

                Item {
                    objectName: "stepRow"
                    width: parent.width
                    height: body.height + 24
                    // While it grows, the arriving detail stays inside the row.
                    clip: true
                    Behavior on height { NumberAnimation { duration: root.changeDuration; easing: Motion.easeInOut } }
                    Accessible.role: Accessible.StaticText
                    Accessible.name: entry.modelData.title
                    Accessible.description: entry.modelData.accessibilityValue
                    Rectangle {
                        objectName: "stepBackground"
                        anchors.fill: parent
                        radius: 10
                        color: entry.modelData.active ? root.palette.fillSelected : "transparent"
                        border.width: 1
                        border.color: entry.modelData.active ? root.palette.hairline : "transparent"
                        Behavior on color { ColorAnimation { duration: root.changeDuration; easing: Motion.easeInOut } }
                        Behavior on border.color { ColorAnimation { duration: root.changeDuration; easing: Motion.easeInOut } }
                    }
                    SetupStepIndicator {
                        x: 12
                        y: 12
                        visible: entry.modelData.number > 0
                        number: entry.modelData.number
                        complete: entry.modelData.complete
                        active: entry.modelData.active
                        changeDuration: root.changeDuration
                    }
                    Column {
                        id: body
                        x: 48
                        y: 12
                        width: parent.width - 60
                        spacing: entry.modelData.active ? 8 : 2
                        Behavior on spacing { NumberAnimation { duration: root.changeDuration; easing: Motion.easeInOut } }
                        Text {
                            objectName: "stepTitle"
                            width: parent.width
                            text: entry.modelData.title
                            color: entry.modelData.active ? root.palette.textPrimary
                                 : entry.modelData.complete ? root.palette.textSecondary : root.palette.textTertiary
                            font.family: Typography.ui
                            font.pixelSize: SetupTokens.bodySize
                            font.weight: Typography.weight("semibold")
                            wrapMode: Text.Wrap
                            Behavior on color { ColorAnimation { duration: root.changeDuration; easing: Motion.easeInOut } }
                        }
                        Text {
                            objectName: "stepDetail"
                            visible: text.length > 0
                            opacity: text.length > 0 ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: root.changeDuration; easing: Motion.easeInOut } }
                            width: parent.width
                            text: entry.modelData.secondLine
                            color: entry.modelData.secondLineIsDone ? root.palette.success : root.palette.textSecondary
                            font.family: Typography.ui
                            font.pixelSize: entry.modelData.secondLineIsDone ? SetupTokens.captionSize : SetupTokens.secondarySize
                            font.weight: entry.modelData.secondLineIsDone ? Typography.weight("semibold") : Typography.weight("regular")
                            wrapMode: Text.Wrap
                        }
                        Row {
                            objectName: "stepActions"
                            visible: entry.modelData.actions.length > 0
                            opacity: entry.modelData.actions.length > 0 ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: root.changeDuration; easing: Motion.easeInOut } }
                            spacing: 8
                            Repeater {
                                model: entry.modelData.actions
                                delegate: Loader {
                                    required property var modelData
                                    required property int index
                                    sourceComponent: index === 0 ? prominent : plain
                                    Component {
                                        id: prominent
                                        SetupSecondaryButton {
                                            objectName: "stepAction-" + modelData.action
                                            text: modelData.title
                                            onClicked: root.action(modelData.action)
                                        }
                                    }
                                    Component {
                                        id: plain
                                        SetupTextButton {
                                            objectName: "stepAction-" + modelData.action
                                            text: modelData.title
                                            onClicked: root.action(modelData.action)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                // The connector under the indicator, lit once the step is done.
                Item {
                    visible: root.connectors && entry.index < root.rows.length - 1
                    width: parent.width
                    height: visible ? 14 : 0
                    Rectangle {
                        objectName: "stepConnector"
                        x: 23
                        width: 1.5
                        height: 14
                        color: root.connectorsLit[entry.index]
                               ? Qt.rgba(root.palette.success.r, root.palette.success.g, root.palette.success.b, 0.6)
                               : root.palette.hairline
                        Behavior on color { ColorAnimation { duration: root.changeDuration; easing: Motion.easeInOut } }
                    }
                }
            }
        }
    }
}
