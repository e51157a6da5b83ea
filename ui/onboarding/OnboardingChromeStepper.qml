import QtQuick
import Larkspin

// The Chromium extension stepper: the count of the two steps or "YouTube is
// ready", Recheck while offered, and one row per step with its indicator,
// title, "Connected"/"Done" or the detail, and the active step's button at
// the trailing edge; a connector bar between the two. It sits on the card's
// dark surface in fixed white and sRGB tints, not the palette. Every change
// runs on the reveal spring, or an ease-in-out of 140 ms under reduce motion:
// lines and buttons fade in and out (the outgoing one keeps its last text),
// checkmarks and the ready line also grow from 60 % (fades alone under reduce
// motion), fills and text colours cross over. When the stepper appears its
// rows fade in while rising 6 points, the second 35 ms after the first (a
// plain fade at once under reduce motion). The design's half sizes (12.5,
// 11.5 and 10.5) are drawn at the next whole pixel: Qt's text takes whole
// pixel sizes only and would round a point size the same way. `rows` and the
// header come from the flow (YouTubeStepsPolicy::chromeStepper).
Column {
    id: root

    property var rows: []
    property string header
    property bool ready: false
    property bool offersRecheck: false
    property bool connectorLit: false
    signal action(string name)

    readonly property color green: Qt.rgba(0.18, 0.72, 0.42, 1)
    readonly property color blue: Qt.rgba(0.23, 0.58, 0.98, 1)
    readonly property color doneGreen: Qt.rgba(0.5, 0.85, 0.62, 1)
    readonly property int changeDuration: Motion.reduceMotion ? 140 : Motion.revealDuration
    readonly property var changeCurve: Motion.reduceMotion ? Motion.easeInOut : Motion.reveal

    // The entrance plays once: rows rebuilt by later facts just show.
    property bool entered: false
    Component.onCompleted: {
        latchHeader()
        Qt.callLater(() => { root.entered = true })
    }
    spacing: 12

    // The header's two lines keep their last text while they fade out: the
    // count ("1 of 2 done") as "YouTube is ready" arrives, and back. The text
    // and the flag change one after the other: the text is read once both
    // have.
    property string shownCount
    property string shownReady
    function latchHeader() {
        if (ready) {
            shownReady = header
        } else {
            shownCount = header
        }
    }
    onHeaderChanged: Qt.callLater(latchHeader)
    onReadyChanged: Qt.callLater(latchHeader)

    readonly property var emptyRow: ({ number: 0, title: "", complete: false, active: false, secondLine: "",
                                       secondLineIsDone: false, actions: [], accessibilityValue: "" })

    Item {
        objectName: "stepperHeader"
        width: root.width
        height: Math.max(readyLine.implicitHeight, progressLine.implicitHeight, recheckLine.implicitHeight)

        OnboardingPresence {
            id: readyLine
            objectName: "stepperReady"
            anchors.verticalCenter: parent.verticalCenter
            shown: root.ready
            scaleFrom: 0.6
            Row {
                spacing: 8
                // The seal in green with its checkmark cut out, white showing
                // through the cut.
                Item {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    Rectangle {
                        anchors.centerIn: parent
                        width: 6
                        height: 6
                        radius: 3
                        color: "white"
                    }
                    Symbol {
                        anchors.centerIn: parent
                        name: "checkmark.seal.fill"
                        size: 12
                        weight: "semibold"
                        color: root.green
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.shownReady
                    color: Qt.rgba(1, 1, 1, 0.94)
                    font.family: Typography.ui
                    font.pixelSize: 12
                    font.weight: Typography.weight("semibold")
                }
            }
        }
        OnboardingPresence {
            id: progressLine
            anchors.verticalCenter: parent.verticalCenter
            shown: !root.ready
            Text {
                objectName: "stepperProgress"
                text: root.shownCount
                color: Qt.rgba(1, 1, 1, 0.6)
                font.family: Typography.ui
                font.pixelSize: 11
                font.weight: Typography.weight("semibold")
            }
        }
        OnboardingPresence {
            id: recheckLine
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            shown: root.offersRecheck && !root.ready
            SetupTextButton {
                objectName: "stepperRecheck"
                text: "Recheck"
                pixelSize: 11
                onClicked: root.action("recheck")
            }
        }
    }

    Column {
        width: root.width
        Repeater {
            // By count, so the rows outlive a change of facts and play it.
            model: root.rows.length
            delegate: Column {
                id: entry
                required property int index
                // (A row about to go reads as an empty one.)
                readonly property var modelData: root.rows[index] || root.emptyRow
                readonly property bool complete: modelData.complete
                readonly property bool active: modelData.active
                readonly property bool hasButton: modelData.actions.length > 0
                width: root.width
                objectName: "stepEntry"

                // The second line and the button keep their last content
                // while they fade out.
                property string doneText
                property string detailText
                property var shownAction: ({ title: "", action: "" })
                function latch() {
                    if (modelData.secondLineIsDone) {
                        doneText = modelData.secondLine
                    } else {
                        detailText = modelData.secondLine
                    }
                    if (modelData.actions.length > 0) {
                        shownAction = modelData.actions[0]
                    }
                }
                onModelDataChanged: latch()

                property real rise: 0
                transform: Translate { y: entry.rise }
                Component.onCompleted: {
                    latch()
                    if (root.entered) {
                        return
                    }
                    const reduced = Motion.reduceMotion
                    opacity = 0
                    rise = reduced ? 0 : 6
                    entranceDelay.duration = reduced ? 0 : 35 * index
                    for (const a of [entranceFade, entranceRise]) {
                        a.easing = root.changeCurve
                        a.duration = root.changeDuration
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
                    height: Math.max(24, body.height, entry.hasButton ? button.implicitHeight : 0) + 24
                    Accessible.role: Accessible.StaticText
                    Accessible.name: entry.modelData.title
                    Accessible.description: entry.modelData.accessibilityValue
                    Rectangle {
                        objectName: "stepBackground"
                        anchors.fill: parent
                        radius: 11
                        color: entry.active ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                        border.width: 1
                        border.color: entry.active ? Qt.rgba(0.23, 0.58, 0.98, 0.55) : "transparent"
                        Behavior on color { ColorAnimation { duration: root.changeDuration; easing: root.changeCurve } }
                        Behavior on border.color { ColorAnimation { duration: root.changeDuration; easing: root.changeCurve } }
                    }

                    // The indicator: green with a white checkmark once done,
                    // blue with its number while it is the step to do now.
                    Item {
                        objectName: "stepIndicator"
                        x: 12
                        y: 12
                        width: 24
                        height: 24
                        Rectangle {
                            objectName: "indicatorFill"
                            anchors.fill: parent
                            radius: 12
                            color: entry.complete ? root.green : entry.active ? root.blue : Qt.rgba(1, 1, 1, 0.1)
                            Behavior on color { ColorAnimation { duration: root.changeDuration; easing: root.changeCurve } }
                        }
                        OnboardingPresence {
                            objectName: "indicatorCheck"
                            anchors.centerIn: parent
                            shown: entry.complete
                            scaleFrom: 0.6
                            Symbol {
                                name: "checkmark"
                                size: 11
                                weight: "bold"
                                color: "white"
                            }
                        }
                        OnboardingPresence {
                            objectName: "indicatorNumber"
                            anchors.centerIn: parent
                            shown: !entry.complete
                            Text {
                                text: entry.modelData.number
                                color: entry.active ? "white" : Qt.rgba(1, 1, 1, 0.55)
                                font.family: Typography.ui
                                font.pixelSize: 11
                                font.weight: Typography.weight("bold")
                            }
                        }
                    }

                    Column {
                        id: body
                        x: 48
                        y: 12
                        // 12 apart, a flexible space of at least 8 and 12
                        // more before the button; 12 of padding after.
                        width: parent.width - x - 12 - (entry.hasButton ? button.implicitWidth + 32 : 20)
                        spacing: 2
                        Text {
                            objectName: "stepTitle"
                            width: parent.width
                            text: entry.modelData.title
                            color: entry.complete ? Qt.rgba(1, 1, 1, 0.78)
                                 : entry.active ? Qt.rgba(1, 1, 1, 0.96) : Qt.rgba(1, 1, 1, 0.5)
                            Behavior on color { ColorAnimation { duration: root.changeDuration; easing: root.changeCurve } }
                            font.family: Typography.ui
                            font.pixelSize: 13
                            font.weight: Typography.weight("semibold")
                            wrapMode: Text.Wrap
                        }
                        // "Connected" or "Done" and the detail cross-fade in
                        // one place, which takes the height of the line shown.
                        Item {
                            width: parent.width
                            height: entry.complete ? doneLine.implicitHeight : detailLine.implicitHeight
                            Behavior on height { NumberAnimation { duration: root.changeDuration; easing: root.changeCurve } }
                            OnboardingPresence {
                                id: doneLine
                                objectName: "stepDone"
                                shown: entry.complete
                                Text {
                                    objectName: "stepDoneText"
                                    text: entry.doneText
                                    color: root.doneGreen
                                    font.family: Typography.ui
                                    font.pixelSize: 11
                                    font.weight: Typography.weight("semibold")
                                }
                            }
                            OnboardingPresence {
                                id: detailLine
                                objectName: "stepDetail"
                                shown: !entry.complete
                                Text {
                                    objectName: "stepDetailText"
                                    width: body.width
                                    text: entry.detailText
                                    color: entry.active ? Qt.rgba(1, 1, 1, 0.66) : Qt.rgba(1, 1, 1, 0.4)
                                    Behavior on color { ColorAnimation { duration: root.changeDuration; easing: root.changeCurve } }
                                    font.family: Typography.ui
                                    font.pixelSize: 12
                                    font.weight: Typography.weight("medium")
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }

                    OnboardingPresence {
                        id: button
                        objectName: "stepButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        y: 12
                        shown: entry.hasButton
                        SettingsButton {
                            objectName: "stepAction-" + entry.shownAction.action
                            text: entry.shownAction.title
                            onClicked: root.action(entry.shownAction.action)
                        }
                    }
                }
                // The connector under the first indicator, lit once the
                // extension (or a tab) is seen.
                Item {
                    visible: entry.index < root.rows.length - 1
                    width: parent.width
                    height: visible ? 14 : 0
                    Rectangle {
                        objectName: "stepConnector"
                        x: 23
                        width: 1.5
                        height: 14
                        color: root.connectorLit ? Qt.rgba(0.18, 0.72, 0.42, 0.6) : Qt.rgba(1, 1, 1, 0.12)
                        Behavior on color { ColorAnimation { duration: root.changeDuration; easing: root.changeCurve } }
                    }
                }
            }
        }
    }
}
