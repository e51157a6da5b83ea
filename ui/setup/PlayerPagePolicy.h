#pragma once

#include "core/PlaybackSource.h"
#include "settings/PlayerLayout.h"
#include "settings/PlayerPlacement.h"

#include <QList>
#include <QString>

#include <optional>

// What the Floating player page shows and offers, from plain inputs.
namespace larkspin::PlayerPagePolicy {

// The cards show once setup is done, or when YouTube is ready and the
// application is in its installed place; otherwise the page is empty.
bool showsCards(bool setupCompleted, bool youtubeReady, bool appInstalled);

// The "Where it opens" card's footer.
QString placementFooter(PlayerPlacement placement);
// The Layout card's footer: none while floating.
std::optional<QString> playerLayoutFooter(PlayerPlacement placement, PlayerLayout storedLayout);
// "Expand artwork by default" applies to the floating compact panel only.
bool showsExpandArtwork(PlayerLayout layout, PlayerPlacement placement);

struct SourceInputs {
    bool selfHostedEnabled = false;
    bool localFilesEnabled = false;
    bool spotifyEnabled = false;
    bool spotifyRunning = false;
    PlaybackSource current = PlaybackSource::youtube;
    // Without the Music app, Apple Music is never offered, not even as the
    // current choice.
    bool musicInstalled = true;
};
// The sources offered as the default source, in declaration order.
QList<PlaybackSource> availablePlaybackSources(const SourceInputs& in);

struct SourceCard {
    QString symbol;
    QString title;
};
SourceCard sourceCard(PlaybackSource source);

// The rows under "Listen with" for the chosen source.
bool showsFolderRow(PlaybackSource source);
bool showsArtworkSourceRow(PlaybackSource source);
// "Keep playback speed between tracks": for the sources with a speed.
bool showsKeepSpeedRow(PlaybackSource source);
QString folderRowTitle(bool configured, const QString& folderName);
// "Change…" with a folder, "Choose Folder…" without (both pages).
QString folderButtonTitle(bool configured);

// Choosing Local Files without a folder opens the folder chooser at once.
bool changeOpensChooser(PlaybackSource newSource, bool folderConfigured);

} // namespace larkspin::PlayerPagePolicy
