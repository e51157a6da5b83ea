import QtQuick
import Larkspin

// The settings window's sidebar: the offered pages under their group
// headers, the version and the trademark note at the bottom.
Item {
    id: root

    required property var view

    Accessible.role: Accessible.List
    Accessible.name: "Sections"

    // The sidebar's groups and rows without their selection. A page change
    // leaves them equal, and a Repeater keeps the rows it made for an equal
    // model: making every row and its icon chip anew was more than half the
    // cost of a page switch. The selection is the view's, read once per change.
    readonly property var sections: root.view.sidebar
    readonly property var layout: sections.map(group => ({
        header: group.header,
        rows: group.rows.map(row => ({
            title: row.title,
            icon: row.icon,
            tint: row.tint,
            updateDot: row.updateDot,
            newBadge: row.newBadge
        }))
    }))
    readonly property string selectedTitle: {
        for (const group of sections) {
            for (const row of group.rows) {
                if (row.selected)
                    return row.title
            }
        }
        return ""
    }

    Flickable {
        id: list
        x: 8
        y: 0
        width: parent.width - 16
        height: parent.height - footer.height - 10
        contentHeight: groups.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: groups
            width: parent.width
            spacing: 2
            topPadding: 8

            Repeater {
                model: root.layout
                delegate: Column {
                    id: group
                    required property var modelData
                    width: groups.width
                    spacing: 2

                    Text {
                        objectName: "sidebarGroupHeader"
                        visible: group.modelData.header.length > 0
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 8
                        bottomPadding: 3
                        text: group.modelData.header
                        color: Qt.rgba(1, 1, 1, 0.45)
                        font.family: Typography.ui
                        font.pixelSize: 11
                        font.weight: Typography.weight("semibold")
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }

                    Repeater {
                        model: group.modelData.rows
                        delegate: Item {
                            id: row
                            objectName: "sidebarRow"
                            required property var modelData
                            readonly property string title: modelData.title
                            readonly property bool selected: title === root.selectedTitle
                            width: group.width
                            height: 28

                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.title
                            Accessible.selected: row.selected
                            Accessible.onPressAction: root.view.selectSection(modelData.title)

                            Rectangle {
                                anchors.fill: parent
                                radius: 7
                                color: Qt.rgba(1, 1, 1, row.selected ? 0.11 : 0)
                                Behavior on color {
                                    ColorAnimation { duration: Motion.settleDuration; easing: Motion.settle }
                                }
                            }
                            Row {
                                x: 8
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 9
                                Item {
                                    width: 22
                                    height: 22
                                    SettingsIconChip {
                                        anchors.centerIn: parent
                                        systemName: row.modelData.icon
                                        tint: SettingsTint.named(row.modelData.tint)
                                        size: 20
                                    }
                                    Rectangle {
                                        objectName: "updateDot"
                                        visible: row.modelData.updateDot
                                        x: parent.width - width + 1
                                        y: -1
                                        width: 5
                                        height: 5
                                        radius: 2.5
                                        color: UpdateAccent.badge
                                    }
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.modelData.title
                                    color: Qt.rgba(1, 1, 1, row.selected ? 0.97 : 0.80)
                                    font.family: Typography.ui
                                    font.pixelSize: 13
                                    font.weight: Typography.weight(row.selected ? "semibold" : "regular")
                                    elide: Text.ElideRight
                                    Accessible.ignored: true
                                }
                            }
                            Rectangle {
                                objectName: "newBadge"
                                visible: row.modelData.newBadge
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: badge.implicitWidth + 10
                                height: badge.implicitHeight + 2
                                radius: height / 2
                                color: Qt.rgba(0.04, 0.52, 1.0, 1)
                                Accessible.ignored: true
                                Text {
                                    id: badge
                                    anchors.centerIn: parent
                                    text: "NEW"
                                    color: "white"
                                    font.family: Typography.ui
                                    font.pixelSize: 11
                                    font.weight: Typography.weight("bold")
                                    font.letterSpacing: 0.3
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: root.view.selectSection(row.modelData.title)
                            }
                        }
                    }
                }
            }
        }
    }

    Column {
        id: footer
        x: 16
        width: parent.width - 32
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        spacing: 2

        Text {
            objectName: "sidebarSaveProblem"
            visible: text.length > 0
            width: parent.width
            bottomPadding: 6
            text: root.view.saveProblem
            color: Qt.rgba(1, 0.62, 0.35, 0.95)
            wrapMode: Text.Wrap
            font.family: Typography.ui
            font.pixelSize: 11
            font.weight: Typography.weight("medium")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "sidebarVersion"
            width: parent.width
            text: "Larkspin " + root.view.versionText
            color: Qt.rgba(1, 1, 1, 0.5)
            elide: Text.ElideRight
            font.family: Typography.ui
            font.pixelSize: 11
            font.weight: Typography.weight("medium")
        }
        Text {
            width: parent.width
            topPadding: 2
            text: "Third-party logos and icons are trademarks of their respective owners."
            color: Qt.rgba(1, 1, 1, 0.32)
            wrapMode: Text.Wrap
            maximumLineCount: 3
            font.family: Typography.ui
            font.pixelSize: 11
        }
    }
}
