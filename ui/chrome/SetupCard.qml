import QtQuick
import Larkspin

// A titled card of settings rows: an optional heading, the rows in a faintly
// lit rounded container with a hairline between neighbouring rows (starting
// under the rows' text), and an optional footnote. A title that is the empty
// text still takes its place; an empty footer shows nothing.
//
//   SetupCard { title: "Server"; footer: "…"
//       SetupStepRow { … }
//       SetupStepRow { … } }
Column {
    id: root

    // undefined means no heading; "" still shows the (empty) heading.
    property var title: undefined
    property string footer
    default property alias rows: rowColumn.data

    readonly property bool hasTitle: title !== undefined && title !== null
    readonly property int dividerCount: Math.max(0, visibleRows().length - 1)

    function visibleRows() {
        const out = []
        for (let i = 0; i < rowColumn.children.length; ++i) {
            const child = rowColumn.children[i]
            if (child.visible && child.height > 0 && child.objectName !== "setupCardDivider")
                out.push(child)
        }
        return out
    }

    spacing: 6

    Text {
        objectName: "setupCardTitle"
        visible: root.hasTitle
        leftPadding: 12
        rightPadding: 12
        text: root.hasTitle ? root.title : ""
        color: Qt.rgba(1, 1, 1, 0.92)
        font.family: Typography.ui
        font.pixelSize: 13
        font.weight: Typography.weight("semibold")
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Item {
        id: container
        objectName: "setupCardContainer"
        width: root.width
        height: rowColumn.height

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.05)
        }

        Column {
            id: rowColumn
            width: parent.width
            // The 1-point gaps are the dividers' places.
            spacing: 1
        }

        Repeater {
            // Re-read when rows come, go or change size.
            model: rowColumn.height >= 0 ? root.dividerCount : 0
            delegate: Rectangle {
                objectName: "setupCardDivider"
                required property int index
                readonly property var above: root.visibleRows()[index]
                x: 42
                y: above ? above.y + above.height : 0
                width: Math.max(0, container.width - 42 - 12)
                height: 1
                color: Qt.rgba(1, 1, 1, 0.08)
                Accessible.ignored: true
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.08)
        }
    }

    Text {
        objectName: "setupCardFooter"
        visible: root.footer.length > 0
        width: root.width
        leftPadding: 12
        rightPadding: 12
        text: root.footer
        wrapMode: Text.Wrap
        color: Qt.rgba(1, 1, 1, 0.55)
        font.family: Typography.ui
        font.pixelSize: 11
    }
}
