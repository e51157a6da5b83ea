import QtQuick
import Larkspin

// The guided first-run card: a rounded glass card (at least 600 × 580,
// radius 24, a rim of white fading from 26 % to 8 %) hosting the three-page
// first-run guide, whose state is `flow` (an OnboardingFlow). The window is
// dragged by the card's background.
Item {
    id: root

    required property var view
    property var flow: null

    WindowDragHandle {
        anchors.fill: parent
    }

    Item {
        id: card
        objectName: "guidedCard"
        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "transparent"
            clip: true
            SetupGlassBackground {
                anchors.fill: parent
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.17)
        }

        Loader {
            anchors.fill: parent
            active: root.flow !== null
            sourceComponent: OnboardingFlowView {
                flow: root.flow
            }
        }
    }
}
