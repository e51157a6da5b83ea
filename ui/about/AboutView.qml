import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The About window's content: the icon with its notes, the name, version and
// copyright, a divider and the three links, rising in one after another.
Item {
    id: root

    required property QtObject model
    readonly property bool reduce: model.reduceMotion
    property bool appeared: false

    width: 320
    implicitHeight: column.implicitHeight

    // The window's background: a faint light wash from the top.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.05) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    Column {
        id: column
        width: parent.width

        // 1. The icon block.
        Item {
            width: parent.width
            height: 26 + 92 + 14
            Item {
                id: iconBlock
                objectName: "aboutIconBlock"
                width: 92
                height: 92
                y: 26
                anchors.horizontalCenter: parent.horizontalCenter
                Accessible.role: Accessible.Graphic
                Accessible.name: root.model.displayName
                opacity: root.appeared ? 1 : 0
                scale: root.appeared || root.reduce ? 1 : 0.86
                Behavior on opacity { NumberAnimation { duration: root.reduce ? 200 : Motion.springDuration(0.42, 0.82); easing: root.reduce ? Motion.easeOut : Motion.spring(0.42, 0.82) } }
                Behavior on scale { NumberAnimation { duration: Motion.springDuration(0.42, 0.82); easing: Motion.spring(0.42, 0.82) } }

                Repeater {
                    objectName: "aboutNotes"
                    model: root.model.notes
                    delegate: FloatingNote {
                        x: (iconBlock.width - width) / 2
                        y: (iconBlock.height - height) / 2
                        glyph: model.glyph
                        dx: model.dx
                        noteScale: model.noteScale
                        spin: model.spin
                    }
                }

                Image {
                    id: icon
                    objectName: "aboutIcon"
                    anchors.fill: parent
                    source: "qrc:/qt/qml/Larkspin/AppIcon.svg"
                    sourceSize: Qt.size(184, 184)
                    smooth: true
                    mipmap: true
                    scale: root.model.iconPressed ? 0.94 : (iconHover.hovered && !root.reduce ? 1.035 : 1)
                    Behavior on scale {
                        NumberAnimation {
                            duration: root.model.iconPressed ? Motion.springDuration(0.18, 0.5) : Motion.springDuration(0.26, 0.6)
                            easing: root.model.iconPressed ? Motion.spring(0.18, 0.5) : Motion.spring(0.26, 0.6)
                        }
                    }
                    layer.enabled: Rendering.shaderEffects
                    layer.effect: DropShadow {
                        transparentBorder: true
                        color: Qt.rgba(0, 0, 0, iconHover.hovered ? 0.42 : 0.35)
                        radius: iconHover.hovered ? 16 : 12
                        samples: 25
                        verticalOffset: iconHover.hovered ? 9 : 6
                    }

                    HoverHandler { id: iconHover }
                    TapHandler { onTapped: root.model.puff() }
                }
            }
        }

        // 2. The name.
        AboutRise {
            width: parent.width
            height: name.implicitHeight
            shown: root.appeared
            reduce: root.reduce
            delay: 70
            Text {
                id: name
                objectName: "aboutName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.model.displayName
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 26
                font.bold: true
            }
        }

        // 3. The version, which can be selected and copied.
        Item { width: 1; height: 3 }
        AboutRise {
            width: parent.width
            height: version.implicitHeight
            shown: root.appeared
            reduce: root.reduce
            delay: 110
            TextEdit {
                id: version
                objectName: "aboutVersion"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.model.versionLine
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                color: Qt.rgba(1, 1, 1, 0.55)
                selectionColor: Qt.rgba(1, 1, 1, 0.25)
                font.pixelSize: Math.round(12.5) // pixel sizes are whole
                font.weight: Font.Medium
            }
        }

        // 4. The copyright.
        Item { width: 1; height: 10 }
        AboutRise {
            width: parent.width
            height: copyright.implicitHeight
            shown: root.appeared
            reduce: root.reduce
            delay: 150
            Text {
                id: copyright
                objectName: "aboutCopyright"
                width: parent.width - 40
                x: 20
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr(root.model.copyright)
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.42)
                font.pixelSize: Math.round(11.5) // pixel sizes are whole
                font.weight: Font.Medium
            }
        }

        // 5. The divider.
        Item { width: 1; height: 18 }
        Rectangle {
            objectName: "aboutDivider"
            x: 26
            width: parent.width - 52
            height: 1
            color: Qt.rgba(1, 1, 1, 0.16)
            opacity: root.appeared ? 1 : 0
            transform: Scale {
                origin.x: (root.width - 52) / 2
                xScale: root.appeared || root.reduce ? 1 : 0.4
                Behavior on xScale {
                    SequentialAnimation {
                        PauseAnimation { duration: 180 }
                        NumberAnimation { duration: Motion.springDuration(0.42, 0.82); easing: Motion.spring(0.42, 0.82) }
                    }
                }
            }
            Behavior on opacity {
                SequentialAnimation {
                    PauseAnimation { duration: root.reduce ? 0 : 180 }
                    NumberAnimation { duration: root.reduce ? 200 : Motion.springDuration(0.42, 0.82); easing: root.reduce ? Motion.easeOut : Motion.spring(0.42, 0.82) }
                }
            }
        }

        // 6. The links.
        Item { width: 1; height: 13 }
        AboutRise {
            width: parent.width
            height: links.implicitHeight
            shown: root.appeared
            reduce: root.reduce
            delay: 220
            Row {
                id: links
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                AboutLink {
                    objectName: "aboutWebsite"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "globe"
                    title: "Website"
                    reduceMotion: root.reduce
                    onActivated: root.model.openWebsite()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2022"
                    color: Qt.rgba(1, 1, 1, 0.22)
                    font.pixelSize: 11
                    font.bold: true
                }
                AboutLink {
                    objectName: "aboutSupport"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "lifepreserver"
                    title: "Support"
                    reduceMotion: root.reduce
                    onActivated: root.model.openSupport()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2022"
                    color: Qt.rgba(1, 1, 1, 0.22)
                    font.pixelSize: 11
                    font.bold: true
                }
                AboutLink {
                    objectName: "aboutContact"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "envelope"
                    title: "Contact"
                    reduceMotion: root.reduce
                    onActivated: root.model.openContact()
                }
            }
        }
        Item { width: 1; height: 20 }
    }

    Component.onCompleted: Qt.callLater(() => root.appeared = true)
}
