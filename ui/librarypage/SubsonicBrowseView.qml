import QtQuick
import QtQuick.Controls
import Larkspin

// The Subsonic browse levels: the server's artists, or one artist's albums,
// each a row with its tile, title and chevron; the spinner while a level
// loads and the empty text once it has loaded nothing.
Item {
    id: root

    required property QtObject page

    BusyIndicator {
        objectName: "browseSpinner"
        visible: root.page.browseLoading
        running: visible
        y: 12
        width: 16
        height: 16
        anchors.horizontalCenter: parent.horizontalCenter
    }

    Text {
        objectName: "browseEmpty"
        visible: root.page.browseEmptyText.length > 0
        x: 2
        y: 8
        text: root.page.browseEmptyText
        font.family: Typography.ui
        font.pixelSize: 11
        color: Qt.rgba(1, 1, 1, 0.5)
    }

    ListView {
        objectName: "browseList"
        anchors.fill: parent
        anchors.topMargin: root.page.browseLoading ? 36 : 0
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: root.page.browseRows

        delegate: Item {
            id: browseRow
            required property string key
            required property string title
            required property string tileSymbol
            objectName: "browseRow"
            width: ListView.view.width
            height: 34

            Row {
                anchors.fill: parent
                spacing: 10
                Rectangle {
                    width: 34
                    height: 34
                    radius: 6
                    color: Qt.rgba(1, 1, 1, 0.08)
                    Symbol {
                        anchors.centerIn: parent
                        name: browseRow.tileSymbol
                        size: 13
                        weight: "semibold"
                        color: Qt.rgba(1, 1, 1, 0.75)
                    }
                }
                Text {
                    objectName: "browseTitle"
                    width: browseRow.width - 34 - 10 - 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: browseRow.title
                    font.family: Typography.ui
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.92)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
            }
            Symbol {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.right"
                size: 10
                weight: "semibold"
                color: Qt.rgba(1, 1, 1, 0.45)
            }
            TapHandler { onTapped: root.page.browseRowClicked(browseRow.key) }
        }
    }
}
