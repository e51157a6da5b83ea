/*
 * Decides from a lyrics state and the gates which line the notch shows, and builds two string
 * keys. The functions keep no state, so equal input gives equal output.
 */
#include "app/shell/NotchLyricsPolicy.h"

namespace larkspin::NotchLyricsPolicy {

bool showLyrics(const Gates& gates)
{
    return gates.showNotchLyrics && !gates.desktopLineVisible;
}

std::optional<QString> lyricLine(const LyricsState& state, const std::optional<LyricsTrackContext>& context,
                                 const Gates& gates)
{
    // A line of the previous song is never shown.
    const std::optional<QString> shownKey = context ? std::optional<QString>(context->songKey()) : std::nullopt;
    // Two empty keys compare equal and pass; the checks below then decide.
    if (state.currentSongKey != shownKey) {
        return std::nullopt;
    }
    if (!showLyrics(gates) || gates.adPlaying || !state.isSynced || state.activeLineIndex < 0
        || state.activeLineIndex >= state.lines.size()) {
        return std::nullopt;
    }
    const QString& text = state.lines.at(state.activeLineIndex).text;
    // Trimming serves only this test; the text is returned with its spaces.
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

QString lyricIdentity(const LyricsState& state)
{
    return state.currentSongKey.value_or(QString()) + QLatin1Char(':') + QString::number(state.lines.size())
           + QLatin1Char(':') + QString::number(state.activeLineIndex) + QLatin1Char(':') + toString(state.letters);
}

QString laneKey(const LyricsState& state, bool showArtwork)
{
    // The active line index is left out, unlike in lyricIdentity, so the key holds while one song
    // plays through.
    return state.currentSongKey.value_or(QString()) + QLatin1Char('|') + QString::number(state.lines.size())
           + QLatin1Char('|') + toString(state.letters) + QLatin1Char('|')
           + (showArtwork ? QLatin1Char('1') : QLatin1Char('0'));
}

} // namespace larkspin::NotchLyricsPolicy
