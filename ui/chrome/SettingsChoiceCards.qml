import QtQuick
import Larkspin

// A row of selectable cards sharing the row's width. `options` is a list of
//   { id, systemName, title, brandImage (url or ""), isEnabled, disabledReason }
// and `selection` the chosen id; a click on an enabled card writes its id
// into `selection` and emits picked(id). A selection that matches no option
// selects no card.
Row {
    id: root

    property var options: []
    property var selection
    property color tint: SettingsTint.playback

    signal picked(var id)

    spacing: 8

    Repeater {
        model: root.options
        delegate: Item {
            id: card
            objectName: "choiceCard"
            required property var modelData
            readonly property bool selected: root.selection === modelData.id
            readonly property bool enabledOption: modelData.isEnabled !== false
            readonly property color foreground: !enabledOption ? Qt.rgba(1, 1, 1, 0.26)
                                                : selected ? Qt.rgba(1, 1, 1, 0.98) : Qt.rgba(1, 1, 1, 0.62)
            readonly property string tooltip: !enabledOption && modelData.disabledReason ? modelData.disabledReason
                                                                                           : modelData.title

            width: root.options.length > 0
                   ? (root.width - root.spacing * (root.options.length - 1)) / root.options.length : 0
            implicitHeight: content.implicitHeight + 18
            height: implicitHeight

            Accessible.role: Accessible.Button
            Accessible.name: modelData.title
            Accessible.checked: selected
            Accessible.checkable: true

            Rectangle {
                anchors.fill: parent
                radius: 9
                color: Qt.rgba(1, 1, 1, card.selected ? 0.10 : 0.04)
                border.width: card.selected ? 1.4 : 1
                border.color: card.selected ? Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.85)
                                            : Qt.rgba(1, 1, 1, 0.07)
            }

            Column {
                id: content
                anchors.centerIn: parent
                spacing: 6

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 21
                    height: 21
                    Image {
                        anchors.fill: parent
                        visible: !!card.modelData.brandImage
                        source: card.modelData.brandImage || ""
                        fillMode: Image.PreserveAspectFit
                        opacity: !card.enabledOption ? 0.3 : card.selected ? 1.0 : 0.72
                    }
                    Symbol {
                        anchors.centerIn: parent
                        visible: !card.modelData.brandImage
                        name: card.modelData.systemName || ""
                        size: 15
                        weight: "medium"
                        color: card.foreground
                    }
                }
                Text {
                    objectName: "choiceCardTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, card.width - 8)
                    text: card.modelData.title
                    color: card.foreground
                    font.family: Typography.ui
                    font.pixelSize: 11
                    font.weight: Typography.weight(card.selected ? "semibold" : "medium")
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            MouseArea {
                id: hit
                anchors.fill: parent
                enabled: card.enabledOption
                hoverEnabled: true
                onClicked: {
                    root.selection = card.modelData.id
                    root.picked(card.modelData.id)
                }
            }
        }
    }
}
