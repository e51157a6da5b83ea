import QtQuick
import Larkspin

// A one-line section heading of the page's lists: 10.5 points semibold in
// white at 0.5, left-aligned across the width, 2 points in from each side.
Text {
    leftPadding: 2
    rightPadding: 2
    font.family: Typography.ui
    font.pixelSize: Math.round(10.5) // pixel sizes are whole
    font.weight: Font.DemiBold
    color: Qt.rgba(1, 1, 1, 0.5)
    elide: Text.ElideRight
    maximumLineCount: 1
    textFormat: Text.PlainText
}
