/*
 * Decides as pure functions who shows the lyrics, the panel or the desktop. floatingLyricsRule()
 * keeps no state: the caller passes in the last handed and yielded values and stores those of the
 * decision for the next call. The popover goes by the desktop button alone, while the other
 * layouts also look at whether the desktop line is visible.
 */
#include "ui/panel/FloatingLyricsPolicy.h"

#include <cmath>

namespace larkspin::FloatingLyricsPolicy {

namespace {

using ButtonKind = DesktopLyricsPolicy::PlayerButton::Kind;

constexpr double kLongestDetailsSeconds = 86400;

} // namespace

Pane paneOf(PlayerLayout layout)
{
    switch (layout) {
    case PlayerLayout::compact:
        return Pane::compactPane;
    case PlayerLayout::artwork:
        return Pane::artworkOverlay;
    case PlayerLayout::popover:
        return Pane::popoverPane;
    }
    return Pane::none;
}

Pane openLyricsPane(PanelState::Mode mode, PlayerLayout layout, bool artworkLyricsMode)
{
    // Lyrics mode is checked first, so it hides an overlay flag that is still set; in the artwork
    // layout it gives the compact pane, not the overlay.
    if (mode == PanelState::Mode::lyrics) {
        return layout == PlayerLayout::popover ? Pane::popoverPane : Pane::compactPane;
    }
    return artworkLyricsMode ? Pane::artworkOverlay : Pane::none;
}

EntryPoint lyricsEntry(bool currentTrackHasLyrics, PlayerLayout layout, const Desktop& facts, bool handedToDesktop)
{
    if (!currentTrackHasLyrics) {
        return EntryPoint::absent;
    }
    const bool buttonOn = facts.button.kind == ButtonKind::on;
    const bool onDesktop = layout == PlayerLayout::popover
                               ? buttonOn
                               : facts.lineIsVisible || (handedToDesktop && buttonOn);
    return onDesktop ? EntryPoint::onYourDesktop : EntryPoint::lyrics;
}

QString toString(EntryPoint entry)
{
    switch (entry) {
    case EntryPoint::absent:
        return QStringLiteral("absent");
    case EntryPoint::lyrics:
        return QStringLiteral("lyrics");
    case EntryPoint::onYourDesktop:
        return QStringLiteral("onYourDesktop");
    }
    return QStringLiteral("absent");
}

Decision floatingLyricsRule(const RuleInput& in)
{
    const Desktop& f = in.facts;
    const bool popover = in.layout == PlayerLayout::popover;
    Decision d;
    // The handover ends once the line shows, since the visible line then holds the lyrics by
    // itself, or once the desktop lyrics are off.
    d.handed = in.handed && f.isOn && !f.lineIsVisible;
    d.yielded = in.yielded;

    const bool buttonOn = f.button.kind == ButtonKind::on;
    const bool desktopTakesOver = popover ? buttonOn : f.lineIsVisible || (buttonOn && d.handed);
    if (desktopTakesOver) {
        // With no pane open the earlier record stays, so a second run of the rule after the close
        // does not forget what to reopen.
        if (in.open != Pane::none) {
            d.yielded = in.open;
            d.close = in.open;
        }
        return d;
    }
    if (in.yielded == Pane::none) {
        return d;
    }
    const bool desktopStillHolds = popover ? f.isOn : d.handed || f.lineIsVisible;
    if (desktopStillHolds) {
        return d;
    }
    // The record is dropped even when nothing reopens: an artwork overlay that yielded is
    // forgotten if the lyrics leave the desktop while the compact layout is up.
    d.yielded = Pane::none;
    if (in.yielded == paneOf(in.layout) && in.mode == PanelState::Mode::player && in.open == Pane::none) {
        d.reopen = in.yielded;
    }
    return d;
}

QString lyricsSearchDetails(const QString& track, const QString& artist, double duration)
{
    double seconds = 0;
    if (std::isfinite(duration) && duration > 0) {
        seconds = std::min(std::round(duration), kLongestDetailsSeconds);
    }
    return track + QLatin1Char('|') + artist + QLatin1Char('|') + QString::number(seconds, 'f', 0);
}

} // namespace larkspin::FloatingLyricsPolicy
