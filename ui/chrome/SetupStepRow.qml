import QtQuick
import Larkspin

// One row of a SetupCard: the tile, the title with an optional subtitle, an
// optional value text and the row's control(s), either at the trailing end
// (in a SettingsControlSlot) or under the text (controlBelow). The tile,
// the value and the control are centred on the title line, so a long
// subtitle grows the row downwards without moving them.
//
//   SetupStepRow { icon: "folder.fill"; accent: SettingsTint.source
//                  title: "Music folder"; value: "1 song"
//                  Switch { … } }
Item {
    id: root

    property string icon
    property var accent: undefined
    property string title
    property string subtitle
    property string value
    property bool usesSpotifyMark: false
    property bool controlBelow: false
    default property alias content: controls.data

    readonly property real padV: 11
    readonly property real padH: 12
    readonly property bool showsValue: !controlBelow && value.length > 0
    readonly property bool showsSubtitle: subtitle.length > 0

    // The title line's vertical centre, in the content's coordinates.
    readonly property real titleLine: titleText.height / 2
    readonly property real slotWidth: controlBelow ? 0 : slot.implicitWidth
    readonly property real trailingWidth: controlBelow ? 0
        : 8 + 10 + (showsValue ? valueText.implicitWidth + 10 : 0) + (slot.implicitWidth > 0 ? slot.implicitWidth + 10 : 0)
    readonly property real textWidth: Math.max(0, width - 2 * padH - 20 - 10 - trailingWidth)

    // How far the parts centred on the title line reach above and below it.
    readonly property real reachUp: Math.max(10, titleLine, controlBelow ? 0 : slot.implicitHeight / 2)
    readonly property real reachDown: Math.max(10, textColumn.height - titleLine,
                                               controlBelow ? 0 : slot.implicitHeight / 2)
    readonly property real lineTop: padV + reachUp - titleLine

    implicitHeight: padV + reachUp + reachDown + padV
                    + (controlBelow && controls.children.length > 0 ? 8 + controls.implicitHeight : 0)
    width: parent ? parent.width : implicitWidth
    height: implicitHeight

    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Item {
        id: tile
        x: root.padH
        y: root.lineTop + root.titleLine - 10
        width: 20
        height: 20
        SettingsRowTile {
            anchors.centerIn: parent
            systemName: root.icon
            accent: root.accent
        }
    }

    Column {
        id: textColumn
        x: root.padH + 20 + 10
        y: root.lineTop
        width: root.textWidth
        spacing: 2

        Text {
            id: titleText
            objectName: "stepRowTitle"
            width: parent.width
            height: Math.max(16, implicitHeight)
            verticalAlignment: Text.AlignVCenter
            text: root.title
            // Titles carry names from outside (a service's user name): never markup.
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Qt.rgba(1, 1, 1, 0.94)
            font.family: Typography.ui
            font.pixelSize: 13
        }
        Text {
            objectName: "stepRowSubtitle"
            visible: root.showsSubtitle
            width: parent.width
            text: root.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Qt.rgba(1, 1, 1, 0.55)
            font.family: Typography.ui
            font.pixelSize: 11
        }
    }

    Text {
        id: valueText
        objectName: "stepRowValue"
        visible: root.showsValue
        anchors.right: slot.implicitWidth > 0 ? slot.left : parent.right
        anchors.rightMargin: slot.implicitWidth > 0 ? 10 : root.padH
        y: root.lineTop + root.titleLine - height / 2
        width: Math.min(implicitWidth, Math.max(0, root.width / 2))
        text: root.value
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Qt.rgba(1, 1, 1, 0.55)
        font.family: Typography.ui
        font.pixelSize: 13
    }

    SettingsControlSlot {
        id: slot
        objectName: "stepRowSlot"
        anchors.right: parent.right
        anchors.rightMargin: root.padH
        y: root.lineTop + root.titleLine - height / 2
        width: implicitWidth
        height: implicitHeight

        Row {
            id: controls
            objectName: "stepRowControls"
            spacing: 8
        }
    }

    // Below the text, the controls start under the title.
    states: State {
        when: root.controlBelow
        ParentChange {
            target: controls
            parent: root
            x: root.padH + 30
            y: root.lineTop + textColumn.height + 8
        }
    }
}
