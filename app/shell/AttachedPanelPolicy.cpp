/*
 * Decides from plain values when the player panel closes, hides or gives focus back. The functions
 * keep no state and touch no window, so the caller gathers the inputs and acts on the answer.
 * escapeCloses adds its own conditions on top of closes, which holds the rule for attached and
 * pinned panels.
 */
#include "app/shell/AttachedPanelPolicy.h"

namespace larkspin::AttachedPanelPolicy {

QString toString(CloseReason reason)
{
    switch (reason) {
    case CloseReason::clickOutside:
        return QStringLiteral("clickOutside");
    case CloseReason::escape:
        return QStringLiteral("escape");
    case CloseReason::appDeactivated:
        return QStringLiteral("appDeactivated");
    case CloseReason::toggle:
        return QStringLiteral("toggle");
    case CloseReason::other:
        return QStringLiteral("other");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new reason lacks a case.
    return QStringLiteral("other");
}

bool closes(CloseReason reason, bool attached, bool pinned)
{
    if (reason == CloseReason::toggle || reason == CloseReason::other) {
        return true;
    }
    return attached && !pinned;
}

bool autoHideStarts(const AutoHideInput& in)
{
    return in.windowVisible && !in.attached && !in.pinned && !in.mouseOver && !in.searchPaneOpen
           && in.autoHideLearned && in.trayShown;
}

bool escapeCloses(const EscapeInput& in)
{
    // An attached, unpinned panel with the search pane open gives pane = true, so the answer is
    // false and Escape stays with the panel.
    const bool pane = in.playlistMode || in.searchPaneOpen;
    return !in.editing && !pane && !in.artworkLyricsOpen && closes(CloseReason::escape, in.attached, in.pinned);
}

QString escapeLeftLine(const EscapeInput& in)
{
    auto word = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("Esc left to the panel (editing=") + word(in.editing) + QStringLiteral(" lyrics=")
           + word(in.artworkLyricsOpen) + QStringLiteral(" pane=") + word(in.playlistMode || in.searchPaneOpen)
           + QStringLiteral(")");
}

bool returnsFocus(CloseReason reason, bool attached, bool wasShowing)
{
    // After clickOutside or appDeactivated the answer is false, even for an attached panel that
    // was showing.
    return attached && wasShowing && (reason == CloseReason::escape || reason == CloseReason::toggle);
}

} // namespace larkspin::AttachedPanelPolicy
