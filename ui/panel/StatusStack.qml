import QtQuick
import Larkspin

// The coordinator's status lines: the primary line, the secondary line when
// the layout shows it, and the open button when the status offers one.
Column {
    id: root

    required property QtObject model
    // Which layout asks: 0 compact, 1 artwork, 2 popover.
    property int layoutIndex: 0
    // Horizontal alignment of the lines: Qt.AlignLeft, Qt.AlignHCenter or Qt.AlignRight.
    property int alignment: Qt.AlignLeft

    spacing: 1.5

    Text {
        objectName: "statusPrimaryText"
        width: root.width
        text: root.model.statusPrimary
        font.family: Typography.rounded
        font.pixelSize: 10
        font.weight: Typography.weight("semibold")
        color: Qt.rgba(1, 1, 1, 0.72)
        horizontalAlignment: root.alignment
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    Text {
        objectName: "statusSecondaryText"
        width: root.width
        // Reads statusIsIdle so the rule is asked again when the status changes.
        visible: root.model.statusSecondary.length > 0
                 && (root.model.statusIsIdle, root.model.statusShowsSecondary(root.layoutIndex))
        text: root.model.statusSecondary
        font.family: Typography.rounded
        font.pixelSize: Math.round(9.5) // pixel sizes are whole, as for the marquee fonts
        font.weight: Typography.weight("medium")
        color: Qt.rgba(1, 1, 1, 0.5)
        horizontalAlignment: root.alignment
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    Item {
        objectName: "statusActionButton"
        readonly property string help: root.model.statusActionHelp
        visible: root.model.statusActionTitle.length > 0
        width: root.width
        height: actionLabel.implicitHeight + 1

        Text {
            id: actionLabel
            y: 1
            x: root.alignment === Qt.AlignLeft ? 0
               : root.alignment === Qt.AlignRight ? parent.width - width
               : (parent.width - width) / 2
            width: Math.min(implicitWidth, parent.width)
            text: root.model.statusActionTitle
            font.family: Typography.rounded
            font.pixelSize: Math.round(9.5) // pixel sizes are whole, as for the marquee fonts
            font.weight: Typography.weight("semibold")
            color: Qt.rgba(1, 1, 1, 0.9)
            maximumLineCount: 1
            elide: Text.ElideRight

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.model.performStatusAction()
            }

            PanelHelpTip {
                text: root.model.statusActionHelp
            }
        }
    }
}
