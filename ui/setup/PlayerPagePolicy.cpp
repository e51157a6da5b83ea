/*
 * Decides what the player page shows from plain values, keeping no state between calls. Placement
 * and layout rules are written out here, while the rows and the card of a source are read from its
 * SourceProfile, so a source's traits are changed there. The list of offered sources comes from
 * filtering the full list by switches and installed or running apps.
 */
#include "ui/setup/PlayerPagePolicy.h"

#include "sources/profile/SourceProfile.h"

namespace larkspin::PlayerPagePolicy {

bool showsCards(bool setupCompleted, bool youtubeReady, bool appInstalled)
{
    // A completed setup is enough alone: true, false, false gives true. Without it both others
    // must hold, so false, true, false gives false.
    return setupCompleted || (youtubeReady && appInstalled);
}

QString placementFooter(PlayerPlacement placement)
{
    switch (placement) {
    case PlayerPlacement::menuBar:
        return QStringLiteral("Opens under the tray icon as a popover: the cover on top, the song, the seek bar "
                              "and the controls beneath. It stays until you click elsewhere, press Esc or switch to "
                              "another app, and it cannot be dragged.");
    case PlayerPlacement::floating:
        break;
    }
    // The floating text stands after the switch so that each path through the function returns a
    // value.
    return QStringLiteral("Opens where you last left it, and stays until it hides or you hide it.");
}

std::optional<QString> playerLayoutFooter(PlayerPlacement placement, PlayerLayout storedLayout)
{
    if (placement == PlayerPlacement::floating) {
        return std::nullopt;
    }
    const QString name = [&] {
        switch (storedLayout) {
        case PlayerLayout::artwork:
            return QStringLiteral("Artwork");
        case PlayerLayout::popover:
            return QStringLiteral("Popover");
        case PlayerLayout::compact:
            break;
        }
        return QStringLiteral("Compact");
    }();
    // The layout named is the stored one, although it is not in use under the tray icon: a stored
    // artwork layout gives "Artwork when floating." and then the fixed sentence.
    return name + QStringLiteral(" when floating. Under the tray icon the player has its own popover layout.");
}

bool showsExpandArtwork(PlayerLayout layout, PlayerPlacement placement)
{
    return layout == PlayerLayout::compact && placement == PlayerPlacement::floating;
}

QList<PlaybackSource> availablePlaybackSources(const SourceInputs& in)
{
    QList<PlaybackSource> out;
    for (PlaybackSource source : allPlaybackSources()) {
        // Inside this switch, continue moves the loop to the next source and so leaves this one
        // out, while break only ends the switch and reaches the append below.
        switch (source) {
        case PlaybackSource::subsonic:
            if (!in.selfHostedEnabled) {
                continue;
            }
            break;
        case PlaybackSource::localFiles:
            if (!in.localFilesEnabled) {
                continue;
            }
            break;
        case PlaybackSource::spotify:
            // A running app, or the current choice kept while the app is closed.
            if (!in.spotifyEnabled || !(in.spotifyRunning || in.current == PlaybackSource::spotify)) {
                // The switch outranks the current choice: with Spotify disabled, it is left out
                // even when it is running and current.
                continue;
            }
            break;
        case PlaybackSource::music:
            if (!in.musicInstalled) {
                continue;
            }
            break;
        // YouTube has no condition to meet and is kept whatever the inputs are.
        case PlaybackSource::youtube:
            break;
        }
        out.append(source);
    }
    return out;
}

SourceCard sourceCard(PlaybackSource source)
{
    const SourceProfile& profile = profileOf(source);
    // The values are placed by position, so they must follow the field order of SourceCard:
    // symbol, then title.
    return {profile.playerCardSymbol, profile.playerCardTitle};
}

bool showsFolderRow(PlaybackSource source)
{
    return profileOf(source).playsChosenFolder;
}

bool showsArtworkSourceRow(PlaybackSource source)
{
    return profileOf(source).artworkSourceChoice;
}

bool showsKeepSpeedRow(PlaybackSource source)
{
    return profileOf(source).speedControl;
}

QString folderRowTitle(bool configured, const QString& folderName)
{
    return configured ? folderName : QStringLiteral("Choose a music folder");
}

QString folderButtonTitle(bool configured)
{
    return configured ? QStringLiteral("Change…") : QStringLiteral("Choose Folder…");
}

bool changeOpensChooser(PlaybackSource newSource, bool folderConfigured)
{
    // The test is a trait in the profile, not a named source, so a further source that plays a
    // chosen folder would open the chooser too.
    return profileOf(newSource).playsChosenFolder && !folderConfigured;
}

} // namespace larkspin::PlayerPagePolicy
