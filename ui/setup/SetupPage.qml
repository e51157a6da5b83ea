import QtQuick
import Larkspin

// The settings page beside the sidebar: the hero (icon, title, subtitle)
// and the page body, scrolled back to the top on every page change. Each
// change replaces the content with a fade and a 6-point drop (a fade alone
// under reduce motion). `pages` maps a page title to the component of its
// body; a page without one shows its hero alone.
Item {
    id: root

    required property var view
    property var pages: ({})

    clip: true

    Flickable {
        id: scroller
        objectName: "pageScroller"
        anchors.fill: parent
        contentHeight: content.height + 12 + 20
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            objectName: "pageContent"
            x: 20
            y: 12
            width: scroller.width - 40
            spacing: 20

            Column {
                id: hero
                objectName: "pageHero"
                width: parent.width
                bottomPadding: 4

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 40
                    height: 40
                    Accessible.ignored: true
                    SettingsIconChip {
                        anchors.centerIn: parent
                        visible: root.view.heroIcon.length > 0
                        systemName: root.view.heroIcon
                        tint: SettingsTint.named(root.view.heroTint)
                        size: 40
                    }
                }
                Text {
                    objectName: "heroTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    topPadding: 8
                    text: root.view.heroTitle
                    color: Qt.rgba(1, 1, 1, 0.96)
                    font.family: Typography.ui
                    font.pixelSize: 17
                    font.weight: Typography.weight("semibold")
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "heroSubtitle"
                    width: parent.width
                    topPadding: 2
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: root.view.heroSubtitle
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.family: Typography.ui
                    font.pixelSize: 11
                }
            }

            Loader {
                objectName: "pageBody"
                width: parent.width
                sourceComponent: root.pages[root.view.section] || null
            }
        }
    }

    Connections {
        target: root.view
        property string shown: root.view.section
        function onChanged() {
            if (root.view.section === shown)
                return
            shown = root.view.section
            scroller.contentY = 0
            entrance.restart()
        }
    }

    SequentialAnimation {
        id: entrance
        PropertyAction { target: content; property: "opacity"; value: 0 }
        PropertyAction { target: content; property: "y"; value: Motion.reduceMotion ? 12 : 18 }
        ParallelAnimation {
            NumberAnimation { target: content; property: "opacity"; to: 1; duration: Motion.settleDuration; easing: Motion.settle }
            NumberAnimation { target: content; property: "y"; to: 12; duration: Motion.settleDuration; easing: Motion.settle }
        }
    }
}
