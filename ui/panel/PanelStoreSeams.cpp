/*
 * Builds sets of callbacks that fill panel inputs from a store, subscribe to its changes and pass
 * commands back to it. The callbacks hold the stores by reference and read them when called, so no
 * state is copied when a seam is made. Local files and Subsonic share one builder, YouTube has a
 * fuller one, and Spotify reports facts in place of a playlist. Up Next stands apart: one function
 * writes its titles into a reading and another ties its revisions to the model's refresh.
 */
#include "ui/panel/PanelStoreSeams.h"

#include "library/PlaylistStore.h"
#include "library/QueueStore.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "ui/panel/SourceFactsPolicy.h"

namespace larkspin::PanelStoreSeams {

namespace {

// Both stores' players name their playlist in play and leave it the same way.
MiniPlayerModel::SourceSeam inAppStore(InAppPlayerStore& store)
{
    // The exit reason is dropped, as this store's call takes none, and the empty toggleShuffle
    // means the seam has no shuffle to turn.
    return {
        .storeInputs = [&store](PanelInputs& in) { in.activePlaylistId = store.activePlaylistId(); },
        .follow = [&store](QObject* context, std::function<void()> changed) {
            QObject::connect(&store, &InAppPlayerStore::activeIdsChanged, context, std::move(changed));
        },
        .exitPlaylist = [&store](const QString&) { store.deactivatePlaylistPlayback(); },
        .toggleShuffle = {},
    };
}

} // namespace

MiniPlayerModel::SourceSeam localFiles(LocalFilesStore& store)
{
    return inAppStore(store.player());
}

MiniPlayerModel::SourceSeam subsonic(SubsonicStore& store)
{
    return inAppStore(store.player());
}

MiniPlayerModel::SourceSeam youtube(PlaylistStore& store)
{
    return {
        .storeInputs = [&store](PanelInputs& in) {
            in.activePlaylistId = store.activePlaylistId();
            in.activePlaylist = store.activePlaylist();
            in.activeTrackId = store.activeTrackId();
            in.shuffleEnabled = store.isShuffleEnabled();
            in.queueOverlayActive = store.isQueueOverlayActive();
        },
        .follow = [&store](QObject* context, std::function<void()> changed) {
            // Copied for the first connection and moved into the last; moving it here would leave
            // no dependable callback for shuffleChanged.
            QObject::connect(&store, &PlaylistStore::runChanged, context, changed);
            QObject::connect(&store, &PlaylistStore::shuffleChanged, context, std::move(changed));
        },
        .exitPlaylist = [&store](const QString& reason) { store.deactivatePlaylistPlayback(reason); },
        .toggleShuffle = [&store] { store.setShuffleEnabled(!store.isShuffleEnabled()); },
    };
}

MiniPlayerModel::SourceSeam spotify(const SpotifyAppControl& app, const SettingsStore& settings)
{
    return {
        .facts = [&app, &settings] {
            // Read once because it is used twice, as a fact and as the argument to
            // transportUnavailable, so both agree within one reading.
            const bool backgroundLaunch = settings.spotifyBackgroundLaunchEnabled();
            return SourceFactsPolicy::spotify({
                .supportOn = settings.spotifyEnabled(),
                .running = app.isRunning(),
                .playing = app.isPlaying(),
                .backgroundLaunch = backgroundLaunch,
                .transportUnavailable = app.transportUnavailable(backgroundLaunch),
            });
        },
        .follow = [&app](QObject* context, std::function<void()> changed) {
            QObject::connect(&app, &SpotifyAppControl::stateChanged, context, std::move(changed));
        },
    };
}

std::function<SourcePanelFacts()> subsonicFacts(const SettingsStore& settings,
                                                const SubsonicCredentialsStore& credentials)
{
    // The settings and credentials are asked on each call, so a flipped switch shows at the next
    // reading without making a new function.
    return [&settings, &credentials] {
        return SourceFactsPolicy::switched(settings.selfHostedEnabled(), credentials.isConfigured());
    };
}

std::function<SourcePanelFacts()> localFilesFacts(const SettingsStore& settings, const LocalFilesStore& store)
{
    return [&settings, &store] { return SourceFactsPolicy::switched(settings.localFilesEnabled(), store.isConfigured()); };
}

void readUpNext(const QueueStore& queue, PanelInputs& in)
{
    in.activeQueueTitle = queue.activeQueueTitle();
    // With nothing next, nextQueuedTitle keeps whatever the caller had in it, so a reused reading
    // would still show the old title.
    if (const std::optional<Track> next = queue.peekNextTrack()) {
        in.nextQueuedTitle = next->title;
    }
}

void followUpNext(QueueStore& queue, MiniPlayerModel& model)
{
    // The model is the receiver, so Qt ends the connection with whichever of the two is destroyed
    // first.
    QObject::connect(&queue, &QueueStore::revisionChanged, &model, &MiniPlayerModel::refreshInputs);
}

} // namespace larkspin::PanelStoreSeams
