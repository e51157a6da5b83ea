/*
 * Makes the favourites store and the recent history on first request and hands out the same
 * objects afterwards. followPlays() feeds the history from the now-playing service through a
 * policy that filters the plays, and lets a setting switch the recording.
 */
#include "app/shell/UserLibraryWiring.h"

#include "core/AppConfig.h"
#include "library/FavoriteArtworkLookup.h"
#include "library/FavoritesStore.h"
#include "library/RecentHistoryPolicy.h"
#include "library/RecentHistoryStore.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"

namespace larkspin {

UserLibraryWiring::UserLibraryWiring(Services services)
    : s_(std::move(services))
{
}

UserLibraryWiring::~UserLibraryWiring() = default;

FavoritesStore& UserLibraryWiring::favorites()
{
    if (!favorites_) {
        // The store keeps a plain pointer to this lookup, so the lookup is made first and, by the
        // order of the members, destroyed last.
        favoriteArtwork_ = std::make_unique<ArtworkServiceLookup>(s_.artwork);
        FavoritesStore::Dependencies deps;
        deps.supportDir = AppConfig::supportDir();
        deps.cacheDir = AppConfig::cacheDir();
        deps.notifications = &s_.notifications;
        deps.artwork = favoriteArtwork_.get();
        // A closure and not a value, so that a later change of the artwork source is seen.
        deps.metadataLookupEnabled = [settings = &s_.settings] {
            return settings->artworkSource() == ArtworkSource::apple;
        };
        favorites_ = std::make_unique<FavoritesStore>(s_.clock, std::move(deps));
    }
    return *favorites_;
}

RecentHistoryStore& UserLibraryWiring::recents()
{
    if (!recents_) {
        recents_ = std::make_unique<RecentHistoryStore>(
            s_.clock, RecentHistoryStore::Dependencies{AppConfig::supportDir(), &s_.userDefaults(), {}});
    }
    return *recents_;
}

void UserLibraryWiring::followPlays(NowPlayingService& nowPlaying, std::function<bool()> adPlaying)
{
    RecentHistoryStore& history = recents();
    SettingsStore& settings = s_.settings;
    QObject::connect(
        &nowPlaying, &NowPlayingService::displayStateChanged, &history,
        [&nowPlaying, &history, adPlaying = std::move(adPlaying)] {
            // The queued call runs from the event loop, so it reads the state of that moment. Two
            // quick changes can both find the later state.
            const PlayerState& state = nowPlaying.displayState();
            if (RecentHistoryPolicy::isSourcePlay(state, nowPlaying.playbackSource(), adPlaying())) {
                history.ingest(state);
            }
        },
        Qt::QueuedConnection);
    QObject::connect(
        &settings, &SettingsStore::recentsEnabledChanged, &history,
        [&settings, &history] { history.setEnabled(settings.recentsEnabled()); }, Qt::QueuedConnection);
    // Sets the starting value, for which no change signal comes.
    history.setEnabled(settings.recentsEnabled());
}

} // namespace larkspin
