import QtQuick
import Larkspin

// The page bodies the settings window's page switch places, by page title,
// each over its C++ page model from `models`. Pages without an entry show
// their hero alone.
QtObject {
    id: root

    property var models: ({})

    readonly property var map: {
        const out = {}
        if (models.general) {
            out["General"] = general
            out["Notch"] = notch
            out["Menu bar"] = menuBar
            out["Gestures"] = gestures
            out["Keyboard shortcuts"] = keyboardShortcuts
            out["Help"] = help
        }
        return out
    }

    property Component general: Component { GeneralPageBody { page: root.models.general } }
    property Component notch: Component { NotchPageBody { page: root.models.surfaces } }
    property Component menuBar: Component { MenuBarPageBody { page: root.models.surfaces } }
    property Component gestures: Component { GesturesPageBody { page: root.models.shortcuts } }
    property Component keyboardShortcuts: Component { KeyboardShortcutsPageBody { page: root.models.shortcuts } }
    property Component help: Component { HelpPageBody { page: root.models.help } }
}
