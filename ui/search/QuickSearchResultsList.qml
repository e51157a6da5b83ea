import QtQuick
import Larkspin

// The model's rows as a list: section headers, five kinds of row, the
// highlighted row kept in view, and a click that highlights and submits, the
// same road as Return. The panel gives it a fixed height, no Return badge and
// upper-case headers.
Item {
    id: root

    property var model
    property real fixedHeight: -1
    property bool showsReturnKey: false
    property bool uppercaseSections: true

    implicitHeight: fixedHeight >= 0 ? fixedHeight : list.contentHeight + 12 + disclaimer.height

    ListView {
        id: list
        objectName: "quickSearchList"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: disclaimer.top
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        topMargin: 6
        bottomMargin: 6
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.model ? root.model.rows : null
        currentIndex: root.model ? root.model.highlightedIndex : -1
        highlightFollowsCurrentItem: false

        Connections {
            target: root.model
            function onHighlightedIndexChanged() {
                const i = root.model.highlightedIndex
                if (i >= 0 && i < list.count)
                    list.positionViewAtIndex(i, ListView.Contain)
            }
        }

        delegate: Column {
            id: entry
            required property int index
            required property string rowId
            required property string kind
            required property string header
            required property string title
            required property string subtitle
            required property string mark
            required property string symbol
            required property string accessory
            required property string cover

            readonly property bool highlighted: root.model && index === root.model.highlightedIndex
            // The tile's symbol: the cover placeholder, the browser, or the row's own.
            readonly property string tileSymbol: kind === "track" ? "music.note"
                : kind === "webFallback" ? "rectangle.on.rectangle"
                : symbol
            readonly property real rowHeight: kind === "target" ? 40 : kind === "hint" ? 34 : 48

            width: ListView.view.width
            objectName: "quickSearchRow_" + rowId

            Item {
                visible: entry.header !== ""
                width: parent.width
                height: visible ? 24 : 0
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 2
                    text: root.uppercaseSections ? entry.header.toUpperCase() : entry.header
                    color: Qt.rgba(1, 1, 1, root.uppercaseSections ? 0.45 : 0.6)
                    font.pixelSize: root.uppercaseSections ? 10 : 11
                    font.weight: Font.DemiBold
                    font.letterSpacing: root.uppercaseSections ? 0.6 : 0
                    textFormat: Text.PlainText
                }
            }

            Rectangle {
                id: rowFrame
                width: parent.width
                height: entry.rowHeight
                radius: 10
                color: Qt.rgba(1, 1, 1, entry.highlighted ? 0.12 : 0)
                Behavior on color {
                    ColorAnimation { duration: Motion.reduceMotion ? 80 : Motion.snapDuration; easing: Motion.snap }
                }
                Accessible.role: entry.kind === "webFallback" || entry.kind === "nextStep" ? Accessible.Button : Accessible.ListItem
                Accessible.name: entry.subtitle !== "" ? entry.title + ". " + entry.subtitle : entry.title

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.model.activateRow(entry.index)
                }

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    spacing: entry.kind === "target" || entry.kind === "hint" ? 10 : 12

                    // The tile: a cover placeholder, a source mark or a symbol.
                    Item {
                        visible: entry.kind !== "target"
                        width: entry.kind === "hint" ? 36 : 36
                        height: parent.height
                        Rectangle {
                            visible: entry.kind !== "hint"
                            anchors.centerIn: parent
                            width: 36
                            height: 36
                            radius: 6
                            color: Qt.rgba(1, 1, 1, 0.08)
                        }
                        QuickSearchSourceMark {
                            visible: entry.mark !== ""
                            anchors.centerIn: parent
                            source: entry.mark
                            surface: "actionTile"
                            color: Qt.rgba(1, 1, 1, 0.85)
                        }
                        Symbol {
                            visible: entry.mark === ""
                            anchors.centerIn: parent
                            name: entry.tileSymbol
                            size: entry.kind === "track" ? 13 : entry.kind === "hint" ? 12 : 15
                            weight: "medium"
                            color: entry.kind === "track" ? Qt.rgba(1, 1, 1, 0.4)
                                 : entry.kind === "hint" ? Qt.rgba(1, 1, 1, entry.highlighted ? 0.9 : 0.6)
                                 : Qt.rgba(1, 1, 1, 0.85)
                        }
                        // A song's cover over its placeholder: one load per
                        // row, ended with the row when it scrolls away.
                        Loader {
                            objectName: "quickSearchRowCover"
                            active: entry.kind === "track" && entry.cover !== ""
                            anchors.centerIn: parent
                            width: 36
                            height: 36
                            sourceComponent: Item {
                                readonly property alias artURL: artwork.artURL
                                clip: true
                                RowArtwork {
                                    id: artwork
                                    artURL: entry.cover
                                }
                                Image {
                                    anchors.fill: parent
                                    source: artwork.source
                                    fillMode: Image.PreserveAspectCrop
                                    visible: status === Image.Ready
                                }
                            }
                        }
                    }
                    QuickSearchSourceMark {
                        visible: entry.kind === "target"
                        anchors.verticalCenter: parent.verticalCenter
                        source: entry.mark
                        surface: "targetRow"
                        color: Qt.rgba(1, 1, 1, entry.highlighted ? 0.95 : 0.7)
                    }

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 36 - 12 - trailing.width - 12
                        spacing: 2
                        Text {
                            objectName: "quickSearchRowTitle"
                            width: parent.width
                            text: entry.kind === "webFallback" ? root.model.webSearchRowTitle
                                : entry.kind === "hint" ? root.model.youtubeHintText
                                : entry.title
                            color: entry.kind === "target" ? Qt.rgba(1, 1, 1, entry.highlighted ? 0.95 : 0.7)
                                 : entry.kind === "hint" ? Qt.rgba(1, 1, 1, entry.highlighted ? 0.9 : 0.6)
                                 : "white"
                            font.pixelSize: Math.round(entry.kind === "target" ? 12.5 : entry.kind === "hint" ? 12 : 13)
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                        Text {
                            visible: entry.subtitle !== "" && entry.kind !== "target" && entry.kind !== "hint"
                            width: parent.width
                            text: entry.subtitle
                            color: Qt.rgba(1, 1, 1, 0.6)
                            font.pixelSize: 11
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                    }

                    Item {
                        id: trailing
                        width: accessoryText.visible ? accessoryText.implicitWidth
                             : accessorySymbol.visible ? 10
                             : returnBadge.visible ? 20 : 0
                        height: parent.height
                        Symbol {
                            id: accessorySymbol
                            visible: entry.accessory === "arrow.up.right"
                            anchors.centerIn: parent
                            name: "chevron.right"
                            size: 10
                            weight: "semibold"
                            color: Qt.rgba(1, 1, 1, 0.45)
                        }
                        Text {
                            id: accessoryText
                            visible: entry.accessory !== "" && !accessorySymbol.visible
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.accessory
                            color: Qt.rgba(1, 1, 1, 0.45)
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            textFormat: Text.PlainText
                        }
                        Rectangle {
                            id: returnBadge
                            visible: root.showsReturnKey && entry.highlighted && entry.kind === "track"
                            anchors.centerIn: parent
                            width: 20
                            height: 16
                            radius: 4
                            color: Qt.rgba(1, 1, 1, 0.1)
                            Accessible.ignored: true
                            Symbol {
                                anchors.centerIn: parent
                                name: "arrow.uturn.backward"
                                size: 9
                                weight: "semibold"
                                color: Qt.rgba(1, 1, 1, 0.7)
                            }
                        }
                    }
                }
            }
        }
    }

    Item {
        id: disclaimer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: root.model && root.model.showsMarkDisclaimer ? 28 : 0
        visible: height > 0
        Text {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            verticalAlignment: Text.AlignVCenter
            text: "Third-party logos and icons are trademarks of their respective owners."
            color: Qt.rgba(1, 1, 1, 0.4)
            font.pixelSize: 10
            wrapMode: Text.Wrap
            maximumLineCount: 2
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9 // 85 % of 10, whole
            elide: Text.ElideRight
        }
    }
}
