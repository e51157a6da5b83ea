/*
 * Keeps the panel's page and flags, and signals QML when they change. The simple setters emit only
 * on a real change, so bindings that write back come to rest. Page switches go through setMode,
 * which also closes the search pane, and then set the art: collapsed on the playlist and lyrics
 * pages, back to wantsArtExpanded_ on the player page.
 */
#include "ui/chrome/PanelState.h"

namespace larkspin {

void PanelEntrance::setScale(double value)
{
    // An exact comparison, so even the smallest step of an animation is signalled.
    if (scale_ != value) {
        scale_ = value;
        emit scaleChanged();
    }
}

void PanelEntrance::setAnchorX(double value)
{
    if (anchorX_ != value) {
        anchorX_ = value;
        emit anchorXChanged();
    }
}

PanelState::PanelState(QObject* parent)
    : QObject(parent)
{
}

PanelState::~PanelState() = default;

// Writes one bool setter per use. The field is stored before the signal goes out, so a slot that
// calls the getter sees the new value.
#define LARK_SETTER(name, field, signal)                                                                               \
    void PanelState::name(bool value)                                                                                  \
    {                                                                                                                  \
        if (field != value) {                                                                                          \
            field = value;                                                                                             \
            emit signal();                                                                                             \
        }                                                                                                              \
    }

LARK_SETTER(setSearchPaneOpen, searchPaneOpen_, searchPaneOpenChanged)
LARK_SETTER(setPinned, isPinned_, isPinnedChanged)
LARK_SETTER(setArtExpanded, isArtExpanded_, isArtExpandedChanged)
LARK_SETTER(setMouseOver, isMouseOver_, isMouseOverChanged)
LARK_SETTER(setArtworkLyricsOpen, artworkLyricsOpen_, artworkLyricsOpenChanged)
LARK_SETTER(setPanelVisible, isPanelVisible_, isPanelVisibleChanged)
LARK_SETTER(setUpNextRequested, upNextRequested_, upNextRequestedChanged)

#undef LARK_SETTER

void PanelState::setMode(Mode mode)
{
    // Taken before mode_ is overwritten, as the signal waits until the end.
    const bool changed = mode_ != mode;
    mode_ = mode;
    // Runs even when the mode stays the same, and before modeChanged, so slots on that signal find
    // the pane already closed.
    if (mode_ != Mode::player && searchPaneOpen_) {
        setSearchPaneOpen(false);
    }
    if (changed) {
        emit modeChanged();
    }
}

void PanelState::setLayoutRevision(int value)
{
    if (layoutRevision_ != value) {
        layoutRevision_ = value;
        emit layoutRevisionChanged();
    }
}

void PanelState::showPlayer(bool forceResize)
{
    if (mode_ != Mode::player) {
        setMode(Mode::player);
        setArtExpanded(wantsArtExpanded_);
    } else if (forceResize) {
        // Only the change counts: going from 4 to 5 raises the signal although the page stays the
        // same. Coming from another page, forceResize has no effect.
        setLayoutRevision(layoutRevision_ + 1);
    }
}

// From lyrics this leads to the player, not to the playlist; only the player page leads there.
void PanelState::togglePlaylists()
{
    setMode(mode_ == Mode::player ? Mode::playlist : Mode::player);
    setArtExpanded(mode_ == Mode::playlist ? false : wantsArtExpanded_);
}

// Unlike togglePlaylists, this goes straight from the playlist to lyrics; only lyrics leads back
// to the player.
void PanelState::toggleLyrics()
{
    setMode(mode_ == Mode::lyrics ? Mode::player : Mode::lyrics);
    setArtExpanded(mode_ == Mode::lyrics ? false : wantsArtExpanded_);
}

void PanelState::openUpNext()
{
    // Raised again even while an earlier request waits: the page consumes
    // each one on the signal, and a setter that signals only on a change
    // would leave a repeated click unheard.
    upNextRequested_ = true;
    // Sent before the page changes, so a directly connected slot still sees the old mode.
    emit upNextRequestedChanged();
    if (mode_ == Mode::playlist) {
        return;
    }
    setMode(Mode::playlist);
    setArtExpanded(false);
}

void PanelState::endLocalLoading()
{
    if (localLoadingWorkItem_) {
        localLoadingWorkItem_();
        localLoadingWorkItem_ = nullptr;
    }
    if (isLocalLoading_) {
        isLocalLoading_ = false;
        emit isLocalLoadingChanged();
    }
}

} // namespace larkspin
