import QtQuick
import Larkspin

// The quick-search panel's content: a rounded dark glass card with the top
// area (search header, listening header or the recognised song), an optional
// notice and the results. All decisions are the model's; the panel's
// controller handles the keys and follows the model's height.
Item {
    id: root

    property var model
    property bool appeared: false
    // Whether the window system blurs what lies behind the panel: only then
    // is the glass see-through; else it is opaque in the same tint, so what
    // lies behind never shows under the typed text.
    property bool translucent: false

    anchors.fill: parent
    objectName: "quickSearchView"

    // Puts the caret in the field; the controller calls it after each show.
    function focusField() {
        field.forceActiveFocus()
    }

    function present() {
        root.appeared = false
        entrance.restart()
        focusField()
    }

    Connections {
        target: root.model
        function onPresentationChanged() { root.present() }
    }

    ParallelAnimation {
        id: entrance
        NumberAnimation {
            target: card; property: "opacity"; from: 0; to: 1
            duration: Motion.reduceMotion ? 100 : Motion.revealDuration
            easing: Motion.reveal
        }
        NumberAnimation {
            target: card; property: "scale"; from: 0.97; to: 1
            duration: Motion.reduceMotion ? 100 : Motion.revealDuration
            easing: Motion.reveal
        }
        onFinished: root.appeared = true
    }

    Rectangle {
        id: card
        objectName: "quickSearchCard"
        anchors.fill: parent
        radius: 18
        // The glass material: a dark fill, see-through over a blur.
        color: Qt.rgba(0.11, 0.11, 0.12, root.translucent ? 0.94 : 1)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
        clip: true

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: 0

            // ---- the top area
            Item {
                id: top
                width: parent.width
                height: root.model ? root.model.topHeight : 56

                // Search header.
                Row {
                    id: searchHeader
                    objectName: "quickSearchHeader"
                    visible: root.model && !root.model.recognising
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 10

                    Rectangle {
                        id: chip
                        objectName: "quickSearchSourceChip"
                        anchors.verticalCenter: parent.verticalCenter
                        width: chipRow.implicitWidth + 13
                        height: chipRow.implicitHeight + 6
                        radius: height / 2
                        color: Qt.rgba(1, 1, 1, 0.1)
                        Row {
                            id: chipRow
                            x: 3
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            QuickSearchSourceMark {
                                source: root.model ? root.model.sourceKey : ""
                                surface: "sourceChip"
                                color: Qt.rgba(1, 1, 1, 0.85)
                            }
                            Text {
                                objectName: "quickSearchSourceName"
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.model ? root.model.sourceName : ""
                                color: Qt.rgba(1, 1, 1, 0.85)
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                textFormat: Text.PlainText
                            }
                            // The keys that pick this source again, in their own dim size.
                            Text {
                                objectName: "quickSearchSourceKeyHint"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: text !== ""
                                text: root.model ? root.model.sourceKeyHint : ""
                                color: Qt.rgba(1, 1, 1, 0.45)
                                font.pixelSize: 10
                                textFormat: Text.PlainText
                            }
                        }
                    }

                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: searchHeader.width - chip.width - 10
                               - (spinner.visible ? 26 : 0) - (recogniseButton.visible ? 32 : 0)
                        height: 22
                        TextInput {
                            id: field
                            objectName: "quickSearchField"
                            anchors.fill: parent
                            verticalAlignment: TextInput.AlignVCenter
                            color: "white"
                            selectionColor: Qt.rgba(1, 1, 1, 0.3)
                            font.pixelSize: 14
                            clip: true
                            text: root.model ? root.model.query : ""
                            onTextEdited: root.model.query = text
                            // Return reaches the model through the panel's keys.
                        }
                        Text {
                            anchors.fill: parent
                            verticalAlignment: Text.AlignVCenter
                            visible: field.text === "" && field.preeditText === ""
                            text: root.model ? root.model.placeholder : ""
                            color: Qt.rgba(1, 1, 1, 0.35)
                            font.pixelSize: 14
                            textFormat: Text.PlainText
                        }
                    }

                    Item {
                        id: spinner
                        objectName: "quickSearchSpinner"
                        visible: root.model && root.model.isSearching
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        Symbol {
                            anchors.centerIn: parent
                            name: "arrow.triangle.2.circlepath"
                            size: 12
                            color: Qt.rgba(1, 1, 1, 0.6)
                            RotationAnimator on rotation {
                                from: 0; to: 360; duration: 900; loops: Animation.Infinite
                                running: spinner.visible && Window.window && Window.window.visible
                            }
                        }
                    }

                    GlyphButton {
                        id: recogniseButton
                        objectName: "quickSearchRecognise"
                        visible: root.model && root.model.recognitionEnabled
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        symbol: "waveform.and.mic"
                        size: 13
                        weight: "medium"
                        color: Qt.rgba(1, 1, 1, 0.7)
                        Accessible.name: "Recognise song"
                        onClicked: root.model.startRecognition()
                    }
                }

                // Listening header.
                Row {
                    objectName: "quickSearchListening"
                    visible: root.model && root.model.recognising && !root.model.hasRecognisedSong
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 12

                    Row {
                        id: bars
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 16
                        spacing: 2.5
                        readonly property real level: root.model ? root.model.recogniser.inputLevel : 0
                        Repeater {
                            model: [0.6, 1.0, 0.75]
                            delegate: Rectangle {
                                required property real modelData
                                anchors.verticalCenter: parent.verticalCenter
                                width: 2.5
                                radius: 1.25
                                height: Math.max(3, 3 + bars.level * 13 * modelData)
                                color: Qt.rgba(1, 1, 1, 0.9)
                                Behavior on height {
                                    enabled: !Motion.reduceMotion
                                    NumberAnimation { duration: 90; easing.type: Easing.OutQuad }
                                }
                            }
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Listening…"
                        color: Qt.rgba(1, 1, 1, 0.85)
                        font.pixelSize: 14
                    }
                    Item { width: parent.width - bars.width - 140; height: 1 }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: escText.implicitWidth + 12
                        height: escText.implicitHeight + 4
                        radius: 4
                        color: Qt.rgba(1, 1, 1, 0.08)
                        Text {
                            id: escText
                            anchors.centerIn: parent
                            text: "Esc"
                            color: Qt.rgba(1, 1, 1, 0.45)
                            font.pixelSize: Math.round(10.5) // pixel sizes are whole
                            font.weight: Font.DemiBold
                        }
                    }
                }

                // The recognised song.
                Row {
                    objectName: "quickSearchSongCard"
                    visible: root.model && root.model.recognising && root.model.hasRecognisedSong
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 12
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 44
                        height: 44
                        radius: 8
                        color: Qt.rgba(1, 1, 1, 0.08)
                        Symbol {
                            anchors.centerIn: parent
                            name: "music.note"
                            size: 15
                            weight: "medium"
                            color: Qt.rgba(1, 1, 1, 0.4)
                        }
                        // The recognised song's cover, loaded while the card shows.
                        Loader {
                            objectName: "quickSearchSongCover"
                            anchors.fill: parent
                            active: parent.visible && root.model && root.model.recognisedArtworkURL !== ""
                            sourceComponent: Item {
                                readonly property alias artURL: songArtwork.artURL
                                clip: true
                                RowArtwork {
                                    id: songArtwork
                                    artURL: root.model.recognisedArtworkURL
                                }
                                Image {
                                    anchors.fill: parent
                                    source: songArtwork.source
                                    fillMode: Image.PreserveAspectCrop
                                    visible: status === Image.Ready
                                }
                            }
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            text: root.model ? root.model.recognisedTitle : ""
                            color: "white"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            width: 420
                            textFormat: Text.PlainText
                        }
                        Text {
                            visible: text !== ""
                            text: root.model ? root.model.recognisedArtist : ""
                            color: Qt.rgba(1, 1, 1, 0.65)
                            font.pixelSize: 13
                            elide: Text.ElideRight
                            width: 420
                            textFormat: Text.PlainText
                        }
                    }
                }
            }

            QuickSearchMessageRow {
                visible: root.model && root.model.hasMessage
                width: parent.width
                height: visible ? 40 : 0
                message: root.model ? root.model.message : ""
                lineLimit: 2
                fixedHeight: true
            }

            QuickSearchResultsList {
                visible: root.model && root.model.rowCount > 0
                width: parent.width
                height: visible ? root.model.listHeight + 12 : 0
                fixedHeight: root.model ? root.model.listHeight + 12 : 0
                model: root.model
                showsReturnKey: false
                uppercaseSections: true
            }
        }
    }
}
