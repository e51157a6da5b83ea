#include "app/shell/UserLibraryWiring.h"

#include "core/AppConfig.h"
#include "library/FavoriteArtworkLookup.h"
#include "library/FavoritesStore.h"
#include "library/RecentHistoryStore.h"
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
        favoriteArtwork_ = std::make_unique<ArtworkServiceLookup>(s_.artwork);
        FavoritesStore::Dependencies deps;
        deps.supportDir = AppConfig::supportDir();
        deps.cacheDir = AppConfig::cacheDir();
        deps.notifications = &s_.notifications;
        deps.artwork = favoriteArtwork_.get();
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

} // namespace larkspin
