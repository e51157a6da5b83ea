import QtQuick
import Larkspin

// The settings window's picker for a few exclusive choices: a faint rounded
// track with one brighter pill behind the chosen segment. `options` is a
// list of { id, title }; a click writes the option's id into `selection` and
// emits picked(id). Every segment is as wide as the widest title needs
// (SettingsDesign.segmentWidth). On a change the pill slides with
// Motion.snap; under reduce motion each segment draws its own pill, which
// fades over 0.14 s instead.
Item {
    id: root

    property var options: []
    property var selection

    signal picked(var id)

    readonly property var titles: options.map(o => o.title)
    readonly property real segmentWidth: SettingsDesign.segmentWidth(titles)
    readonly property int selectedIndex: options.findIndex(o => o.id === selection)
    readonly property int reducedMs: 140

    implicitWidth: SettingsDesign.resolvedWidth(options.length, segmentWidth)
    implicitHeight: 30 + 2 * 4
    width: implicitWidth
    height: implicitHeight
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: 11
        color: Qt.rgba(1, 1, 1, 0.03)
        border.width: 0.8
        border.color: Qt.rgba(1, 1, 1, 0.06)
    }

    // The row of segments is centred in the track (it is 2 points wider than
    // the space inside the 4-point padding).
    Item {
        id: segments
        width: root.options.length * root.segmentWidth + Math.max(0, root.options.length - 1) * 4
        height: 30
        anchors.centerIn: parent

        // The one sliding pill.
        SettingsSegmentPill {
            objectName: "segmentPill"
            visible: !Motion.reduceMotion && root.selectedIndex >= 0
            x: Math.max(0, root.selectedIndex) * (root.segmentWidth + 4)
            width: root.segmentWidth
            height: 30
            Behavior on x {
                enabled: !Motion.reduceMotion
                NumberAnimation { duration: Motion.snapDuration; easing: Motion.snap }
            }
        }

        Row {
            spacing: 4
            Repeater {
                model: root.options
                delegate: Item {
                    id: segment
                    objectName: "segment"
                    required property var modelData
                    required property int index
                    readonly property bool isSelected: root.selectedIndex === index
                    width: root.segmentWidth
                    height: 30
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.title
                    Accessible.onPressAction: hit.clicked(null)

                    SettingsSegmentPill {
                        anchors.fill: parent
                        opacity: Motion.reduceMotion && segment.isSelected ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: root.reducedMs; easing.type: Easing.InOutQuad } }
                    }
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 2
                        anchors.rightMargin: 2
                        text: segment.modelData.title
                        color: Qt.rgba(1, 1, 1, segment.isSelected ? 0.96 : 0.72)
                        Behavior on color { ColorAnimation { duration: root.reducedMs } }
                        font.family: Typography.ui
                        font.pixelSize: 11
                        font.weight: Typography.weight("semibold")
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    MouseArea {
                        id: hit
                        anchors.fill: parent
                        onClicked: {
                            root.selection = segment.modelData.id
                            root.picked(segment.modelData.id)
                        }
                    }
                }
            }
        }
    }
}
