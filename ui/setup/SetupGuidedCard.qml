import QtQuick
import Larkspin

// The guided first-run card: a rounded glass card (at least 600 × 580,
// radius 24, a rim of white fading from 26 % to 8 % and a shadow of black at
// 24 %, 30 points soft and 18 points down) hosting the three-page first-run
// guide, whose state is `flow` (an OnboardingFlow). The card fills the
// window, so its shadow shows only in the window's corners outside the
// rounded shape. The window is dragged by the card's background; Escape or
// the close button leaves it for the next launch.
Item {
    id: root

    required property var view
    property var flow: null
    // Whether the window system blurs what lies behind the card's window.
    property bool translucent: false

    WindowDragHandle {
        anchors.fill: parent
    }

    Item {
        id: card
        objectName: "guidedCard"
        anchors.fill: parent

        SetupGlassBackground {
            objectName: "guidedCardSurface"
            anchors.fill: parent
            radius: 24
            translucent: root.translucent
            rimFrom: Qt.rgba(1, 1, 1, 0.26)
            rimTo: Qt.rgba(1, 1, 1, 0.08)
            shadowColor: Qt.rgba(0, 0, 0, 0.24)
            shadowBlur: 30
            shadowOffsetY: 18
        }

        // The guide's content keeps 28 points from the sides and never
        // reaches the rounded corners: the window's own edge clips it as the
        // rounded shape would.
        Loader {
            anchors.fill: parent
            active: root.flow !== null
            sourceComponent: OnboardingFlowView {
                flow: root.flow
            }
        }

        // The way out before the guide is done: Escape or the close button
        // over the top-trailing corner. The card comes back at the next
        // launch, on the page it was left on.
        Shortcut {
            sequence: "Escape"
            onActivated: root.view.closeCard()
        }
        Item {
            objectName: "guidedCardClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 16
            anchors.rightMargin: 18
            width: 28
            height: 28
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            PressFeedback {
                anchors.fill: parent
                pressed: closeHit.pressed
                pressedScale: 0.92
                Rectangle {
                    width: 28
                    height: 28
                    radius: 14
                    color: SetupTokens.palette.fillSelected
                    Symbol {
                        anchors.centerIn: parent
                        name: "xmark"
                        size: 12
                        weight: "semibold"
                        color: SetupTokens.palette.textPrimary
                    }
                }
            }
            MouseArea {
                id: closeHit
                anchors.fill: parent
                onClicked: root.view.closeCard()
            }
        }
    }
}
