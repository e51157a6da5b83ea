import QtQuick
import Larkspin

// The Up Next pane: the active source's queue from the playing item on, each
// row with its section label, play or jump, remove and drag; or the sentence
// that says why nothing is listed.
Item {
    id: root

    required property QtObject page

    Text {
        objectName: "upNextEmpty"
        visible: root.page.upNextEmptyText.length > 0
        width: parent.width
        topPadding: 10
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: root.page.upNextEmptyText
        font.family: Typography.ui
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Qt.rgba(1, 1, 1, 0.6)
    }

    ListView {
        id: list
        objectName: "upNextList"
        anchors.fill: parent
        clip: true
        spacing: 8
        bottomMargin: 8
        boundsBehavior: Flickable.StopAtBounds
        model: root.page.upNextRows

        HoverHandler {
            onHoveredChanged: root.page.setPointerOverList(hovered)
        }

        displaced: Transition {
            NumberAnimation { properties: "y"; duration: Motion.settleDuration; easing: Motion.settle }
        }

        delegate: LibraryDraggableRow {
            required property string key
            required property string title
            required property string artURL
            required property string thumbURL
            required property real thumbScale
            required property bool active
            required property bool canRemove
            required property string removeSymbol
            required property string removeLabel
            required property real trailing
            required property string dragPayload
            required property string buttonSymbol
            required property string buttonHelp
            required property string label
            required property var track

            objectName: "upNextRow"
            page: root.page
            payload: dragPayload
            dropID: key
            sectionLabel: label
            row.title: title
            row.artURL: artURL
            row.track: track
            row.page: root.page
            row.thumbURL: thumbURL
            row.thumbScale: thumbScale
            row.active: active
            row.canRemove: canRemove
            row.removeSymbol: removeSymbol
            row.removeLabel: removeLabel
            row.trailing: trailing
            rowButtonSymbol: buttonSymbol
            rowButtonHelp: buttonHelp
            row.onActivated: root.page.upNextClicked(key)
            row.onRemoveRequested: root.page.upNextRemove(key)
            onButtonClicked: root.page.upNextClicked(key)
            onDropped: (payload) => root.page.dropOnUpNext(key, payload)
        }
    }
}
