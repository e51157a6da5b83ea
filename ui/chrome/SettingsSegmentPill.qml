import QtQuick

// The selection pill of SettingsSegmentedControl; fills the frame it is given.
Rectangle {
    radius: 9
    color: Qt.rgba(1, 1, 1, 0.18)
    border.width: 0.9
    border.color: Qt.rgba(1, 1, 1, 0.14)
}
