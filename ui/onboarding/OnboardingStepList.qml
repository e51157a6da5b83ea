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
    signal action(string name)
    // The entrance plays once: rows rebuilt by later facts just show.
    property bool entered: false
    Component.onCompleted: Qt.callLater(() => { root.entered = true })

    readonly property var palette: SetupTokens.palette
    spacing: 12

    Row {
        objectName: "stepperHeader"
        visible: root.showsHeader
        width: root.width
        spacing: 8
        Text {
            objectName: "stepperProgress"
            anchors.verticalCenter: parent.verticalCenter
            text: (root.ready ? "\u2713 " : "") + root.header
            color: root.ready ? root.palette.textPrimary : root.palette.textSecondary
            font.family: Typography.ui
            font.pixelSize: root.ready ? SetupTokens.secondarySize : SetupTokens.captionSize
            font.weight: Typography.weight("semibold")
        }
        Item { width: Math.max(0, root.width - parent.children[0].width - recheck.width - 16); height: 1 }
        SetupTextButton {
            id: recheck
            objectName: "stepperRecheck"
            visible: root.offersRecheck
            text: "Recheck"
            onClicked: root.action("recheck")
        }
    }

    Column {
        width: root.width
        Repeater {
            model: root.rows
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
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
