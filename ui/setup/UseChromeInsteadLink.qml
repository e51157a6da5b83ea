import QtQuick
import Larkspin

// "Use Brave instead": a link that makes the Chromium-family browser carry
// YouTube. The model names the browser (the extension's, else the launch
// target) and does nothing when none is installed.
Text {
    id: root

    required property var model

    objectName: "useChromeLink"
    text: model.useChromeLabel
    color: hit.containsMouse ? Qt.rgba(0.35, 0.68, 1.0, 1) : Qt.rgba(0.25, 0.6, 1.0, 1)
    font.family: Typography.ui
    font.pixelSize: 12
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: root.model.chooseYouTubeBrowser("chrome")

    MouseArea {
        id: hit
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.model.chooseYouTubeBrowser("chrome")
    }
}
