/*
 * Decides what the source tiles say and what a click on one selects. tiles() and click() share
 * appInstalled(), so a tile drawn as disabled is also one that a click refuses. Nothing is stored:
 * the caller passes in the selection and the installed applications, and takes back new values.
 */
#include "ui/onboarding/SourceCardPolicy.h"

#include "sources/profile/SourceProfile.h"

namespace larkspin::SourceCardPolicy {

namespace {

// Whether the application a tile drives is on this system; YouTube plays in
// a browser and needs none.
bool appInstalled(PlaybackSource source, AppsInstalled installed)
{
    if (source == PlaybackSource::music) {
        return installed.music;
    }
    // Any source other than Music and Spotify counts as installed.
    return source != PlaybackSource::spotify || installed.spotify;
}

} // namespace

QList<Tile> tiles(const QList<PlaybackSource>& selection, AppsInstalled installed, bool browserChoice)
{
    const struct {
        PlaybackSource source;
        const char* title;
        const char* caption;
        // The caption and the accessibility value's reason without the app.
        const char* missingCaption;
        // YouTube leaves both texts empty because appInstalled() holds for it, so its tile is
        // never disabled.
        const char* missingReason;
    } rows[] = {
        {PlaybackSource::youtube, "YouTube", browserChoice ? "Plays in your browser" : "Plays in Safari", "", ""},
        {PlaybackSource::music, "Apple Music", "The Music app", "Music app not installed",
         "the Music app is not installed"},
        {PlaybackSource::spotify, "Spotify", "The Spotify app", "Spotify app not installed", "Spotify is not installed"},
    };
    QList<Tile> out;
    for (const auto& r : rows) {
        Tile t;
        t.source = r.source;
        t.title = QString::fromUtf8(r.title);
        t.disabled = !appInstalled(r.source, installed);
        t.caption = QString::fromUtf8(t.disabled ? r.missingCaption : r.caption);
        // Set even for a disabled tile, so a pick whose application has since gone still has
        // selected true, though its texts say it is unavailable.
        t.selected = selection.contains(r.source);
        if (t.disabled) {
            // Without the Music app, the caption and tooltip read "Music app not installed" and
            // the accessibility value "Unavailable, the Music app is not installed". The hint
            // stays empty, as the value already gives the reason.
            t.tooltip = t.caption;
            t.accessibilityValue = QStringLiteral("Unavailable, ") + QString::fromUtf8(r.missingReason);
        } else {
            t.tooltip = t.selected ? QStringLiteral("Selected") : QStringLiteral("Click to select");
            t.accessibilityValue = t.selected ? QStringLiteral("Selected") : QStringLiteral("Not selected");
            t.accessibilityHint = t.caption;
        }
        out.append(t);
    }
    return out;
}

std::optional<QList<PlaybackSource>> click(PlaybackSource source, AppsInstalled installed)
{
    if (!profileOf(source).offeredAtFirstRun || !appInstalled(source, installed)) {
        return std::nullopt;
    }
    // The new list replaces the old picks instead of adding to them, and clicking the selected
    // tile again keeps it selected.
    return QList<PlaybackSource>{source};
}

} // namespace larkspin::SourceCardPolicy
