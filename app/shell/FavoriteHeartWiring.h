#pragma once

#include <memory>

namespace larkspin {

class FavoriteHeart;
class FavoritesStore;
class HeartBridge;
class LocalFilesStore;
class NowPlayingService;
class SettingsStore;
class SubsonicStore;

// The heart the panel shows and the notch follows, over each source's way of
// telling and changing whether its song is a favourite. Main thread.
class FavoriteHeartWiring {
public:
    struct Services {
        NowPlayingService& nowPlaying;
        SettingsStore& settings;
        FavoritesStore& favorites;
        LocalFilesStore& localFiles;
        SubsonicStore* subsonic = nullptr; // none when the environment brings its own player
    };

    FavoriteHeartWiring();
    ~FavoriteHeartWiring();

    void build(Services services);
    FavoriteHeart* heart() const { return favoriteHeart_.get(); }

private:
    // The heart goes first.
    std::unique_ptr<HeartBridge> heartBridge_;
    std::unique_ptr<FavoriteHeart> favoriteHeart_;
};

} // namespace larkspin
