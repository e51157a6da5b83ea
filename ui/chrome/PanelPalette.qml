pragma Singleton
import QtQuick

// The panel's colours that more than one view draws with.
QtObject {
    // The panel's rounded surface, behind every page.
    readonly property color surface: "#1c1c1e"
}
