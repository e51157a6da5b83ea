import QtQuick
import Larkspin

// A YouTube stepper or checklist: an optional header (progress or "YouTube
// is ready" and Recheck), then one row per step with its indicator, title,
// detail or "Done", and the active step's buttons, with a connector bar
// between steps. `rows` come from the flow (YouTubeStepsPolicy). With
// `entrance` the rows make an entrance when the list appears: each fades in
// while rising 6 points, one 35 ms after the other (a plain 140 ms fade under
// reduce motion).
Column {
    id: root

    property var rows: []
    property string header
    property bool ready: false
    property bool showsHeader: true
    property bool offersRecheck: false
    property var connectorsLit: []
    property bool connectors: true
    property bool entrance: false
    // The Chromium stepper's own transitions: the header's and the
    // indicators' (their checkmarks grow from 60 %).
    property bool ownMotion: false
    signal action(string name)
    // The entrance plays once: rows rebuilt by later facts just show.
    property bool entered: false
    Component.onCompleted: {
        latchHeader()
        Qt.callLater(() => { root.entered = true })
    }

    readonly property var palette: SetupTokens.palette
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
    // progress; Recheck at the trailing edge while offered. With `ownMotion`
    // (the Chromium stepper) the ready line grows from 60 % as it fades in
    // and the progress and Recheck fade, on the reveal spring; the Safari
    // stepper's header changes with its list's ease-in-out.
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
            scaleFrom: root.ownMotion ? 0.6 : 1
            motion: root.ownMotion ? "reveal" : "easeInOut"
            Row {
                spacing: root.ownMotion ? 8 : 6
                // The seal: white on green for the Chromium stepper, the
                // palette's success circle for Safari's.
                Item {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 13
                    height: 13
                    Rectangle {
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        radius: 6
                        color: root.ownMotion ? Qt.rgba(0.18, 0.72, 0.42, 1) : root.palette.success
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
                    color: root.ownMotion ? Qt.rgba(1, 1, 1, 0.94) : root.palette.textPrimary
                    font.family: Typography.ui
                    font.pixelSize: root.ownMotion ? 12 : SetupTokens.secondarySize
                    font.weight: Typography.weight("semibold")
                }
            }
        }
        OnboardingPresence {
            id: progressLine
            anchors.verticalCenter: parent.verticalCenter
            shown: !root.ready
            motion: root.ownMotion ? "reveal" : "easeInOut"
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
            motion: root.ownMotion ? "reveal" : "easeInOut"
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
            // By count, so the rows outlive a change of facts and their
            // indicators can play it.
            model: root.rows.length
            delegate: Column {
                id: entry
                required property int index
                // (A row about to go reads as an empty one.)
                readonly property var modelData: root.rows[index] || root.emptyRow
                width: root.width
                objectName: "stepEntry"

                property real rise: 0
                transform: Translate { y: entry.rise }
                Component.onCompleted: {
                    if (!root.entrance || root.entered) {
                        return
                    }
                    const reduced = Motion.reduceMotion
                    opacity = 0
                    rise = reduced ? 0 : 6
                    entranceDelay.duration = reduced ? 0 : 35 * index
                    for (const a of [entranceFade, entranceRise]) {
                        a.easing = reduced ? Motion.easeInOut : Motion.reveal
                        a.duration = reduced ? 140 : Motion.revealDuration
                    }
                    entranceAnimation.start()
                }
                SequentialAnimation {
                    id: entranceAnimation
                    PauseAnimation { id: entranceDelay }
                    ParallelAnimation {
                        NumberAnimation { id: entranceFade; target: entry; property: "opacity"; to: 1 }
                        NumberAnimation { id: entranceRise; target: entry; property: "rise"; to: 0 }
                    }
                }

                Item {
                    objectName: "stepRow"
                    width: parent.width
                    height: body.height + 24
                    Accessible.role: Accessible.StaticText
                    Accessible.name: entry.modelData.title
                    Accessible.description: entry.modelData.accessibilityValue
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: entry.modelData.active ? root.palette.fillSelected : "transparent"
                        border.width: 1
                        border.color: entry.modelData.active ? root.palette.hairline : "transparent"
                    }
                    SetupStepIndicator {
                        x: 12
                        y: 12
                        visible: entry.modelData.number > 0
                        number: entry.modelData.number
                        complete: entry.modelData.complete
                        active: entry.modelData.active
                        animated: root.ownMotion
                    }
                    Column {
                        id: body
                        x: 48
                        y: 12
                        width: parent.width - 60
                        spacing: entry.modelData.active ? 8 : 2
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
                        }
                        Text {
                            objectName: "stepDetail"
                            visible: text.length > 0
                            width: parent.width
                            text: entry.modelData.secondLine
                            color: entry.modelData.secondLineIsDone ? root.palette.success : root.palette.textSecondary
                            font.family: Typography.ui
                            font.pixelSize: entry.modelData.secondLineIsDone ? SetupTokens.captionSize : SetupTokens.secondarySize
                            font.weight: entry.modelData.secondLineIsDone ? Typography.weight("semibold") : Typography.weight("regular")
                            wrapMode: Text.Wrap
                        }
                        Row {
                            visible: entry.modelData.actions.length > 0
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
                        x: 23
                        width: 1.5
                        height: 14
                        color: root.connectorsLit[entry.index]
                               ? Qt.rgba(root.palette.success.r, root.palette.success.g, root.palette.success.b, 0.6)
                               : root.palette.hairline
                    }
                }
            }
        }
    }
}
