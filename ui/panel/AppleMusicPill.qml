import QtQuick
import Larkspin

// The "View on Apple Music" pill. It fits inside `maxWidth`, aligned by
// `hugging`, and shows nothing when given less than 40 points.
Item {
    id: root

    property real maxWidth: 0
    // Qt.AlignLeft, Qt.AlignHCenter or Qt.AlignRight.
    property int hugging: Qt.AlignRight
    readonly property string help: "View on Apple Music"

    signal clicked()

    visible: maxWidth >= 40
    implicitWidth: visible ? maxWidth : 0
    implicitHeight: visible ? 14 : 0

    TextMetrics {
        id: natural
        font: label.font
        text: label.text
    }

    Rectangle {
        id: pill
        objectName: "appleMusicPillBody"
        width: Math.min(Math.ceil(natural.advanceWidth) + 10, root.maxWidth)
        height: 14
        x: root.hugging === Qt.AlignLeft ? 0
           : root.hugging === Qt.AlignRight ? root.width - width
           : (root.width - width) / 2
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.28)

        Text {
            id: label
            anchors.fill: parent
            anchors.leftMargin: 5
            anchors.rightMargin: 5
            text: "View on Apple Music"
            font.family: Typography.rounded
            font.pixelSize: 8
            font.weight: Typography.weight("semibold")
            color: Qt.rgba(1, 1, 1, 0.9)
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 1
            // Shrinks to three quarters of its size before it truncates.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 6
            elide: Text.ElideRight
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.clicked()
        }

        PanelHelpTip {
            text: root.help
        }
    }
}
