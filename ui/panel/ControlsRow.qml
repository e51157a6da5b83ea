import QtQuick
import Larkspin

// The compact layout's transport line: the transport buttons on the left and
// the source switcher at the right end.
Item {
    id: root

    required property QtObject model

    implicitWidth: buttons.implicitWidth + 11 + switcher.implicitWidth
    implicitHeight: Math.max(buttons.implicitHeight, switcher.implicitHeight)

    TransportButtons {
        id: buttons
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 11
        model: root.model
    }

    // The source switcher arrives with source switching in the panel.
    Item {
        id: switcher
        objectName: "sourceSwitcher"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 0
        implicitHeight: 0
    }
}
