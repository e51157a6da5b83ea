#pragma once

#include <QString>

// When a dismissal request may close the player panel, when the floating
// panel hides by itself, and whether Escape closes it.
namespace larkspin::AttachedPanelPolicy {

enum class CloseReason { clickOutside, escape, appDeactivated, toggle, other };

// The case name, as log lines print it.
QString toString(CloseReason reason);

// toggle and other always close; the others only an attached, unpinned panel.
bool closes(CloseReason reason, bool attached, bool pinned);

struct AutoHideInput {
    bool windowVisible = false;
    bool attached = false;
    bool pinned = false;
    bool mouseOver = false;
    bool searchPaneOpen = false;
    bool autoHideLearned = false;
    // Without a tray icon nothing brings a hidden panel back but a launch.
    bool trayShown = true;
};

// Whether the 5 s auto-hide timer starts.
bool autoHideStarts(const AutoHideInput& input);

struct EscapeInput {
    bool editing = false;        // a text field has focus
    bool playlistMode = false;
    bool searchPaneOpen = false;
    bool artworkLyricsOpen = false;
    bool attached = false;
    bool pinned = false;
};

// True: the panel hides with reason escape and the key is consumed.
bool escapeCloses(const EscapeInput& input);

// "Esc left to the panel (editing=… lyrics=… pane=…)".
QString escapeLeftLine(const EscapeInput& input);

// Focus goes back to the application in front before the panel only after an
// attached, showing panel closed by Escape or a toggle.
bool returnsFocus(CloseReason reason, bool attached, bool wasShowing);

} // namespace larkspin::AttachedPanelPolicy
