import QtQuick
import QtQuick.Window
import Larkspin

// The About window: the window manager draws its title bar; the content is
// dark and 320 wide, its height that of the content, and it does not resize.
Window {
    id: window

    required property QtObject model

    title: model.displayName
    color: "#1c1c1e"
    // A title and a close button only: the window neither shrinks to the
    // taskbar nor grows.
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: view.width
    height: view.implicitHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    AboutView {
        id: view
        model: window.model
    }
}
