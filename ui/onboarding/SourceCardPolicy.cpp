#include "ui/onboarding/SourceCardPolicy.h"

#include "core/SourceProfile.h"

namespace larkspin::SourceCardPolicy {

QList<Tile> tiles(const QList<PlaybackSource>& selection, bool spotifyInstalled, bool browserChoice)
{
    const struct {
        PlaybackSource source;
        const char* title;
        const char* caption;
    } rows[] = {
        {PlaybackSource::youtube, "YouTube", browserChoice ? "Plays in your browser" : "Plays in Safari"},
        {PlaybackSource::music, "Apple Music", "The Music app"},
        {PlaybackSource::spotify, "Spotify", spotifyInstalled ? "The Spotify app" : "Spotify app not installed"},
    };
    QList<Tile> out;
    for (const auto& r : rows) {
        Tile t;
        t.source = r.source;
        t.title = QString::fromUtf8(r.title);
        t.caption = QString::fromUtf8(r.caption);
        t.disabled = r.source == PlaybackSource::spotify && !spotifyInstalled;
        t.selected = selection.contains(r.source);
        if (t.disabled) {
            t.tooltip = t.caption;
            t.accessibilityValue = QStringLiteral("Unavailable, Spotify is not installed");
        } else {
            t.tooltip = t.selected ? QStringLiteral("Selected") : QStringLiteral("Click to select");
            t.accessibilityValue = t.selected ? QStringLiteral("Selected") : QStringLiteral("Not selected");
            t.accessibilityHint = t.caption;
        }
        out.append(t);
    }
    return out;
}

std::optional<QList<PlaybackSource>> click(PlaybackSource source, bool spotifyInstalled)
{
    // Spotify's tile is the one that waits for its app to be installed.
    if (!profileOf(source).offeredAtFirstRun || (source == PlaybackSource::spotify && !spotifyInstalled)) {
        return std::nullopt;
    }
    return QList<PlaybackSource>{source};
}

} // namespace larkspin::SourceCardPolicy
