import QtQuick
import Larkspin

// The guided first-run card: a rounded glass card that will host the
// onboarding flow. Until the onboarding comes it shows the onboarding hero
// and one button that finishes the card (opens the player and, outside the
// replay window, completes setup). The window is dragged by the card's
// background.
Item {
    id: root

    required property var view

    WindowDragHandle {
        anchors.fill: parent
    }

    Item {
        id: card
        objectName: "guidedCard"
        anchors.fill: parent

        Rectangle {
            id: shape
            anchors.fill: parent
            radius: 24
            color: "transparent"
            clip: true
            SetupGlassBackground {
                anchors.fill: parent
            }
        }
        // The rim: white at 26 % top-leading fading to 8 % bottom-trailing.
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.17)
        }

        Column {
            anchors.centerIn: parent
            width: parent.width - 96
            spacing: 12

            Text {
                objectName: "heroTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.view.heroTitle
                color: SetupTokens.palette.textPrimary
                font.family: Typography.ui
                font.pixelSize: SetupTokens.titleSize
                font.weight: Typography.weight("semibold")
            }
            Text {
                objectName: "heroSubtitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.view.heroSubtitle
                color: SetupTokens.palette.textSecondary
                font.family: Typography.ui
                font.pixelSize: SetupTokens.bodySize
            }
            Item { width: 1; height: 12 }
            SetupPrimaryButton {
                objectName: "guidedFinish"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Open the player"
                onClicked: root.view.finishGuidedFlow()
            }
        }
    }
}
