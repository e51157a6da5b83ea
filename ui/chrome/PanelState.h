/*
 * Presents the panel's state to QML as properties over plain fields, with inline getters and
 * setters that signal. Values come in from bindings or C++ through the setters and go out through
 * the NOTIFY signals. The invokable page switches combine several setters, so that page, search
 * pane and art change together. The art has two fields: isArtExpanded_ is the current state, and
 * wantsArtExpanded_ is the choice to restore on returning to the player page.
 */
#pragma once

#include "ui/chrome/PanelEntrance.h"

#include <QObject>

#include <functional>

namespace larkspin {

// The player panel's view state: its page, search pane, pin, art expansion,
// hover, lyrics overlay, on-screen flag, and two one-shot signals. One
// instance for the life of the process. Main thread.
class PanelState : public QObject {
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool searchPaneOpen READ searchPaneOpen WRITE setSearchPaneOpen NOTIFY searchPaneOpenChanged)
    Q_PROPERTY(bool isPinned READ isPinned WRITE setPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(larkspin::PanelEntrance* entrance READ entrance CONSTANT)
    Q_PROPERTY(bool isArtExpanded READ isArtExpanded WRITE setArtExpanded NOTIFY isArtExpandedChanged)
    Q_PROPERTY(bool isMouseOver READ isMouseOver WRITE setMouseOver NOTIFY isMouseOverChanged)
    Q_PROPERTY(bool artworkLyricsOpen READ artworkLyricsOpen WRITE setArtworkLyricsOpen NOTIFY artworkLyricsOpenChanged)
    Q_PROPERTY(bool isPanelVisible READ isPanelVisible WRITE setPanelVisible NOTIFY isPanelVisibleChanged)
    Q_PROPERTY(bool isLocalLoading READ isLocalLoading NOTIFY isLocalLoadingChanged)
    Q_PROPERTY(int layoutRevision READ layoutRevision WRITE setLayoutRevision NOTIFY layoutRevisionChanged)
    Q_PROPERTY(bool upNextRequested READ upNextRequested WRITE setUpNextRequested NOTIFY upNextRequestedChanged)
public:
    // The player page is the start value and the one page where setMode leaves the search pane
    // open.
    enum class Mode { player, playlist, lyrics };
    Q_ENUM(Mode)

    explicit PanelState(QObject* parent = nullptr);
    ~PanelState() override;

    Mode mode() const { return mode_; }
    bool searchPaneOpen() const { return searchPaneOpen_; }
    bool isPinned() const { return isPinned_; }
    // Points at a member, so it is never null, lives as long as this object and must not be
    // deleted by the caller. The pointer is constant; PanelEntrance signals its own changes.
    PanelEntrance* entrance() { return &entrance_; }
    bool isArtExpanded() const { return isArtExpanded_; }
    bool wantsArtExpanded() const { return wantsArtExpanded_; }
    bool isMouseOver() const { return isMouseOver_; }
    bool artworkLyricsOpen() const { return artworkLyricsOpen_; }
    bool isPanelVisible() const { return isPanelVisible_; }
    bool isLocalLoading() const { return isLocalLoading_; }
    int layoutRevision() const { return layoutRevision_; }
    bool upNextRequested() const { return upNextRequested_; }

    // Leaving the player page closes the search pane.
    void setMode(Mode mode);
    // Accepts true on any page; the pane is closed by the next setMode to a page other than the
    // player.
    void setSearchPaneOpen(bool value);
    void setPinned(bool value);
    // Leaves wantsArtExpanded_ alone, so collapsing the art for another page does not lose the
    // choice.
    void setArtExpanded(bool value);
    // Changes nothing at once and sends no signal. The value is used when showPlayer or a toggle
    // next arrives at the player page; to expand the art now, call setArtExpanded as well.
    void setWantsArtExpanded(bool value) { wantsArtExpanded_ = value; }
    void setMouseOver(bool value);
    void setArtworkLyricsOpen(bool value);
    void setPanelVisible(bool value);
    void setLayoutRevision(int value);
    // Clearing the request raises the same signal as making one, so a slot must check the flag
    // before acting.
    void setUpNextRequested(bool value);

    Q_INVOKABLE void showPlayer(bool forceResize);
    Q_INVOKABLE void togglePlaylists();
    Q_INVOKABLE void toggleLyrics();
    Q_INVOKABLE void openUpNext();
    Q_INVOKABLE void endLocalLoading();

signals:
    void modeChanged();
    void searchPaneOpenChanged();
    void isPinnedChanged();
    void isArtExpandedChanged();
    void isMouseOverChanged();
    void artworkLyricsOpenChanged();
    void isPanelVisibleChanged();
    void isLocalLoadingChanged();
    void layoutRevisionChanged();
    void upNextRequestedChanged();

private:
    Mode mode_ = Mode::player;
    bool searchPaneOpen_ = false;
    bool isPinned_ = false;
    // Held by value and without a parent, since a QObject parent would try to delete it a second
    // time.
    PanelEntrance entrance_;
    bool isArtExpanded_ = false;
    bool wantsArtExpanded_ = false;
    bool isMouseOver_ = false;
    bool artworkLyricsOpen_ = false;
    // Starts true, so a first setPanelVisible(true) sends no signal.
    bool isPanelVisible_ = true;
    bool isLocalLoading_ = false;
    int layoutRevision_ = 0;
    bool upNextRequested_ = false;
    std::function<void()> localLoadingWorkItem_;
};

} // namespace larkspin
