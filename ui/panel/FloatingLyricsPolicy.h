#pragma once

#include "lyrics/DesktopLyricsPlayerButton.h"
#include "settings/PlayerLayout.h"
#include "ui/chrome/PanelState.h"

#include <QString>

// Which of the panel's lyrics panes gives way to the desktop lyrics, which
// comes back when they go, and what the layouts' lyrics buttons offer.
namespace larkspin::FloatingLyricsPolicy {

// The panel's lyrics panes: the lyrics page of the compact and artwork
// layouts, the overlay on the artwork, the popover's lyrics page.
enum class Pane { none, compactPane, artworkOverlay, popoverPane };

// What a layout's lyrics button offers: nothing, the panel's lyrics, or
// bringing the lyrics back from the desktop.
enum class EntryPoint { absent, lyrics, onYourDesktop };

// What the desktop lyrics show now; compared as a whole.
struct Desktop {
    bool lineIsVisible = false;
    bool isOn = false;
    DesktopLyricsPolicy::PlayerButton button;

    bool operator==(const Desktop&) const = default;
};

// The pane that belongs to a layout.
Pane paneOf(PlayerLayout layout);

// The lyrics pane open now: the page in lyrics mode, else the overlay while
// it shows, else none.
Pane openLyricsPane(PanelState::Mode mode, PlayerLayout layout, bool artworkLyricsMode);

// "absent" without lyrics; "onYourDesktop" while the desktop holds them.
EntryPoint lyricsEntry(bool currentTrackHasLyrics, PlayerLayout layout, const Desktop& facts, bool handedToDesktop);
QString toString(EntryPoint entry);

struct RuleInput {
    Desktop facts;
    Pane open = Pane::none;
    Pane yielded = Pane::none;
    // The user handed the lyrics to the desktop and their line has not shown yet.
    bool handed = false;
    PlayerLayout layout = PlayerLayout::compact;
    PanelState::Mode mode = PanelState::Mode::player;
};

struct Decision {
    bool handed = false;
    Pane yielded = Pane::none;
    // At most one of the two is not none.
    Pane close = Pane::none;
    Pane reopen = Pane::none;

    bool operator==(const Decision&) const = default;
};

// The open pane yields when the desktop takes the lyrics over, and the
// yielded one reopens when they leave the desktop, only into the layout it
// came from, from the player page, with no other pane open. The record is
// kept while the desktop still holds the lyrics.
Decision floatingLyricsRule(const RuleInput& in);

// The song as the lyrics see it: "track|artist|seconds", the duration
// rounded half away from zero and capped at a day; a duration that is not
// finite or not above 0 counts as 0.
QString lyricsSearchDetails(const QString& track, const QString& artist, double duration);

} // namespace larkspin::FloatingLyricsPolicy
