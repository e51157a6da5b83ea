#pragma once

#include <functional>
#include <memory>

namespace larkspin {

class AppNotifications;
class ArtworkService;
class ArtworkServiceLookup;
class Clock;
class FavoritesStore;
class NowPlayingService;
class RecentHistoryStore;
class SettingsStore;
class UserDefaults;

// The user's own lists: the favourites with the artwork lookup they look
// covers up through, and the recent history; each made on first use. Main
// thread.
class UserLibraryWiring {
public:
    struct Services {
        Clock& clock;
        ArtworkService& artwork;
        AppNotifications& notifications;
        SettingsStore& settings;
        // Shared with the panel and the settings windows; made by whichever asks first.
        std::function<UserDefaults&()> userDefaults;
    };

    explicit UserLibraryWiring(Services services);
    ~UserLibraryWiring();

    FavoritesStore& favorites();
    RecentHistoryStore& recents();
    // The recent history records every displayed play that is the source's
    // own, and no ad, while its switch in the settings is on.
    void followPlays(NowPlayingService& nowPlaying, std::function<bool()> adPlaying);

private:
    Services s_;
    std::unique_ptr<ArtworkServiceLookup> favoriteArtwork_;
    std::unique_ptr<FavoritesStore> favorites_;
    std::unique_ptr<RecentHistoryStore> recents_;
};

} // namespace larkspin
