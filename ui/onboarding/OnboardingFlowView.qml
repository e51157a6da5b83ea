import QtQuick
import QtQuick.Controls
import Larkspin

// The three pages of the first-run card over an OnboardingFlow: the stage,
// the progress dots, the copy, the page's controls and the button group,
// with the back button over the top-leading corner. Page changes slide the
// copy and controls 26 points (a fade under reduce motion).
Item {
    id: root

    required property var flow
    readonly property var palette: SetupTokens.palette
    readonly property bool reduceMotion: Motion.reduceMotion

    // The card arrives from 97.5 % and transparent with a spring 50 ms after
    // it appears; under reduce motion it is simply there.
    Component.onCompleted: {
        flow.appeared()
        if (reduceMotion) {
            return
        }
        opacity = 0
        scale = 0.975
        entrance.start()
    }
    Component.onDestruction: flow.disappeared()
    SequentialAnimation {
        id: entrance
        PauseAnimation { duration: 50 }
        ParallelAnimation {
            NumberAnimation { target: root; property: "opacity"; to: 1; easing: Motion.spring(0.6, 0.85); duration: Motion.springDuration(0.6, 0.85) }
            NumberAnimation { target: root; property: "scale"; to: 1; easing: Motion.spring(0.6, 0.85); duration: Motion.springDuration(0.6, 0.85) }
        }
    }

    // Return is the default action.
    focus: true
    Keys.onReturnPressed: flow.primary()
    Keys.onEnterPressed: flow.primary()
    Shortcut {
        sequence: "Ctrl+["
        enabled: root.flow.pageIndex > 0
        onActivated: root.flow.back()
    }

    Column {
        id: column
        x: 28
        width: root.width - 56
        height: root.height

        Item { width: 1; height: 48 }

        OnboardingStage {
            objectName: "onboardingStage"
            width: column.width
            height: root.flow.pageIndex === 0 ? 150 : 130
            Behavior on height { enabled: !root.reduceMotion; NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
            flow: root.flow
        }

        Item { width: 1; height: 16 }

        Row {
            objectName: "progressDots"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Setup progress"
            Accessible.description: root.flow.progressValue
            Repeater {
                model: root.flow.progressDots
                delegate: Rectangle {
                    required property bool modelData
                    width: modelData ? 18 : 6
                    height: 6
                    radius: 3
                    color: modelData ? root.palette.dotCurrent : root.palette.dotOther
                    Behavior on width { enabled: !root.reduceMotion; NumberAnimation { duration: 220; easing: Motion.snap } }
                }
            }
        }

        Item { width: 1; height: 22 }

        // Copy and controls slide together on a page change.
        Item {
            id: paged
            width: column.width
            height: copy.height + 22 + controls.height
            property int shownPage: root.flow.pageIndex
            property real slide: 0
            onShownPageChanged: {
                slideIn.stop()
                slide = root.reduceMotion ? 0 : (root.flow.forward ? 26 : -26)
                opacity = 0
                slideIn.start()
            }
            ParallelAnimation {
                id: slideIn
                NumberAnimation { target: paged; property: "slide"; to: 0; duration: root.reduceMotion ? 140 : 380; easing.type: Easing.OutCubic }
                NumberAnimation { target: paged; property: "opacity"; to: 1; duration: root.reduceMotion ? 140 : 280 }
            }
            transform: Translate { x: paged.slide }

            Column {
                id: copy
                width: parent.width
                spacing: 8
                onHeightChanged: root.flow.reportCopyHeight(height)
                Text {
                    objectName: "onboardingTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.flow.title
                    color: root.palette.textPrimary
                    font.family: Typography.ui
                    font.pixelSize: SetupTokens.titleSize
                    font.weight: Typography.weight("semibold")
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "onboardingSubtitle"
                    visible: text.length > 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 470)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: root.flow.subtitle
                    color: root.palette.textSecondary
                    font.family: Typography.ui
                    font.pixelSize: SetupTokens.bodySize
                }
            }

            Flickable {
                id: controls
                objectName: "controls-" + root.flow.pageIndex
                y: copy.height + 22
                x: -6
                width: parent.width + 12
                // No taller than its content, the flow's largest height, and
                // the room left above the button group (its 6 points and the
                // 12 of flexible space kept free): the largest height counts
                // the space the buttons take only in part, so on a tall page
                // it alone would let the controls run under the buttons.
                readonly property real room: buttons.y - 6 - 12 - column.y - paged.y - y
                height: Math.max(0, Math.min(contentHeight, root.flow.controlsMaxHeight, room))
                contentHeight: loader.item ? loader.item.implicitHeight : 0
                clip: true
                interactive: contentHeight > height
                ScrollBar.vertical: ScrollBar { policy: controls.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
                Loader {
                    id: loader
                    x: 6
                    width: controls.width - 12
                    sourceComponent: [sourcesControls, playControls, livesControls][root.flow.pageIndex]
                }
            }
        }
    }

    Component {
        id: sourcesControls
        OnboardingSourceCards { flow: root.flow }
    }
    Component {
        id: playControls
        OnboardingPlayControls { flow: root.flow }
    }
    Component {
        id: livesControls
        OnboardingLivesControls { flow: root.flow }
    }

    // The button group, 28 points above the card's bottom edge.
    Column {
        id: buttons
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        spacing: 6
        SetupPrimaryButton {
            objectName: "onboardingPrimary"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.flow.primaryTitle
            onClicked: root.flow.primary()
        }
        SetupTextButton {
            objectName: "onboardingLater"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.flow.offersLater
            text: "Later"
            onClicked: root.flow.later()
        }
        SetupTextButton {
            objectName: "onboardingUseChrome"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.flow.offersUseChromeInstead
            text: root.flow.useChromeLabel
            onClicked: root.flow.useChromeInstead()
        }
    }

    // Back, over the card's top-leading corner; inert on the first page.
    Item {
        objectName: "onboardingBack"
        x: 18
        y: 16
        width: 28
        height: 28
        opacity: root.flow.pageIndex > 0 ? 1 : 0
        enabled: root.flow.pageIndex > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        Accessible.role: Accessible.Button
        Accessible.name: "Back"
        Accessible.ignored: !enabled
        PressFeedback {
            anchors.fill: parent
            pressed: backHit.pressed
            pressedScale: 0.92
            Rectangle {
                width: 28
                height: 28
                radius: 14
                color: root.palette.fillSelected
                Symbol {
                    anchors.centerIn: parent
                    name: "chevron.left"
                    size: 12
                    weight: "semibold"
                    color: root.palette.textPrimary
                }
            }
        }
        MouseArea {
            id: backHit
            anchors.fill: parent
            onClicked: root.flow.back()
        }
    }
}
