import QtQuick
import Larkspin

// The popover's centred title block: the title, then the coordinator's status
// lines or the status mark with the subtitle, then the Up Next chip with its
// exit button. While an ad plays the ad's texts replace the song's and never
// scroll, the status mark goes and the subtitle may take the whole width.
Column {
    id: root

    required property QtObject model
    required property QtObject panelState

    readonly property QtObject popover: model.popover
    readonly property bool adUp: popover.adUp
    readonly property string title: adUp ? popover.adTitle : model.titleText
    readonly property string subtitle: adUp ? popover.adSubtitle : model.subtitleText
    readonly property bool scrolls: model.marqueeActive && !adUp
    readonly property int adFade: Motion.reduceMotion ? 140 : Motion.trackChangeDuration

    spacing: 3

    PanelIdentitySwap {
        id: titleRow
        objectName: "popoverTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.model.fittedWidth(root.title, 13.5, "semibold", "rounded", root.width)
        height: 18
        clip: true
        key: "popover-title-" + root.model.playbackSourceName + "-" + root.title + "-" + root.model.refreshURL
        animationKey: key
        duration: Motion.reduceMotion ? 0 : 250
        opacity: root.model.showsMusicSyncing ? 0.78 : 1.0
        Behavior on opacity {
            NumberAnimation { duration: 160; easing: Motion.easeInOut }
        }
        delegate: Component {
            MarqueeRow {
                width: titleRow.width
                height: 18
                text: root.title
                fontSize: 13.5
                fontWeight: "semibold"
                fontDesign: "rounded"
                color: Qt.rgba(1, 1, 1, 0.85)
                animated: root.scrolls
                edgeFade: 10
            }
        }
    }

    StatusStack {
        objectName: "popoverStatusStack"
        visible: root.model.status.hasStatusDisplay
        width: root.width
        model: root.model.status
        layoutIndex: 2
        alignment: Qt.AlignHCenter
    }

    Item {
        objectName: "popoverSubtitleLine"
        visible: !root.model.status.hasStatusDisplay
        width: root.width
        height: 16

        // The mark, 6 points, then the artist line, centred together. Placed
        // from the mark's own width rather than by a Row: a Row that last
        // laid out while the mark was hidden (or the line was) left the
        // artist line under the mark when the mark came back.
        Item {
            readonly property real markSpan: statusMark.visible && statusMark.width > 0 ? statusMark.width + 6 : 0
            anchors.centerIn: parent
            width: markSpan + (subtitleRow.visible ? subtitleRow.width : 0)
            height: 16

            StatusView {
                id: statusMark
                objectName: "popoverStatusView"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.adUp && root.model.status.markBesideSong
                height: 16
                model: root.model.status
            }

            PanelIdentitySwap {
                id: subtitleRow
                objectName: "popoverSubtitle"
                x: parent.markSpan
                anchors.verticalCenter: parent.verticalCenter
                visible: root.subtitle.length > 0
                // 64 points stay free for the status mark, unless an ad or a
                // restored song hides it.
                width: root.model.fittedWidth(root.subtitle, 12, "medium", "rounded",
                                              root.adUp || !root.model.status.markBesideSong
                                                  ? root.width : root.width - 64)
                height: 16
                clip: true
                key: "popover-subtitle-" + root.subtitle + "-" + root.model.refreshURL
                opacity: root.model.showsMusicSyncing ? 0.75 : 1.0
                Behavior on opacity {
                    NumberAnimation { duration: 160; easing: Motion.easeInOut }
                }
                Behavior on width {
                    NumberAnimation { duration: root.adFade; easing: Motion.easeInOut }
                }
                delegate: Component {
                    MarqueeRow {
                        width: subtitleRow.width
                        height: 16
                        text: root.subtitle
                        fontSize: 12
                        fontWeight: "medium"
                        fontDesign: "rounded"
                        color: Qt.rgba(1, 1, 1, 0.75)
                        animated: root.scrolls
                        edgeFade: 10
                    }
                }
            }
        }
    }

    // The Up Next chip, 4 points below the line above.
    Item {
        objectName: "popoverUpNextChip"
        visible: root.model.hasUpNextLine
        anchors.horizontalCenter: parent.horizontalCenter
        width: chip.width
        height: chip.height + 4

        Rectangle {
            id: chip
            y: 4
            width: Math.min(chipRow.implicitWidth + 9 + 6, root.width)
            height: chipRow.implicitHeight + 3 + 3
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.08)

            Row {
                id: chipRow
                x: 9
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                Item {
                    objectName: "popoverUpNextTapArea"
                    anchors.verticalCenter: parent.verticalCenter
                    width: preview.implicitWidth
                    height: preview.implicitHeight

                    Row {
                        id: preview
                        spacing: 4

                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: root.model.upNextSymbol
                            size: 10
                            weight: "semibold"
                            color: Qt.rgba(1, 1, 1, 0.6)
                        }

                        Text {
                            objectName: "popoverUpNextText"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, root.width - 9 - 6 - 14 - 24 - 6)
                            text: root.model.upNextText
                            font.family: Typography.rounded
                            font.pixelSize: 10
                            font.weight: Typography.weight("semibold")
                            color: "white"
                            opacity: root.model.upNextPreview.length > 0 ? 0.78 : 0.6
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            Behavior on opacity {
                                NumberAnimation { duration: 250; easing: Motion.easeInOut }
                            }
                        }
                    }

                    TapHandler { onTapped: root.panelState.openUpNext() }
                    PanelHelpTip { text: "Up Next" }
                }

                Item {
                    id: exitButton
                    objectName: "popoverUpNextExitButton"
                    readonly property string help: root.model.exitButtonHelp
                    visible: help.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18

                    Symbol {
                        anchors.centerIn: parent
                        name: "xmark.circle.fill"
                        size: 12
                        weight: "semibold"
                        color: Qt.rgba(1, 1, 1, 0.82)
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.model.exitActivePlaylistContext()
                    }

                    PanelHelpTip { text: exitButton.help }
                }
            }
        }
    }
}
