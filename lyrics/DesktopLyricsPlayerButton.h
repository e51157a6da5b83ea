#pragma once

namespace larkspin::DesktopLyricsPolicy {

// Why desktop lyrics that are on show nothing on a display. When several
// hold, the first in this order is the one reported.
enum class HiddenReason {
    switchedOff,
    reconfiguring,
    sessionInactive,
    displayAsleep,
    displayNotChosen,
    mirrored,
    onBattery,
    fullScreen,
    nothingPlaying,
    advert,
    noSyncedLyrics,
    awaitingPosition,
    pausedLong,
};

// What the player's desktop-lyrics button shows: nothing (the song has no
// synced lyrics), off, on, or on but hidden for a reason it explains (the
// reason is meaningful only for onHidden).
struct PlayerButton {
    enum class Kind { onHidden, absent, off, on };

    Kind kind = Kind::absent;
    HiddenReason reason = HiddenReason::switchedOff;

    static PlayerButton hiddenBecause(HiddenReason why) { return {Kind::onHidden, why}; }

    friend bool operator==(const PlayerButton& a, const PlayerButton& b)
    {
        return a.kind == b.kind && (a.kind != Kind::onHidden || a.reason == b.reason);
    }
};

} // namespace larkspin::DesktopLyricsPolicy
