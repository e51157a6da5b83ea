#pragma once

#include <QObject>

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "core/Track.h"

#include <QString>

#include <optional>

namespace larkspin {

class FavoritesStore;
class HeartBridge;
class LocalFilesStore;
class NowPlayingService;
class SettingsStore;
class SubsonicStore;

// What the heart of the playing song rests on: the source, the displayed
// state and the current tracks of the in-app players.
struct HeartInputs {
    PlaybackSource source = PlaybackSource::youtube;
    PlayerState state;
    std::optional<Track> localCurrent;
    std::optional<Track> subsonicCurrent;
};

namespace FavoriteHeartPolicy {
// The reference under which the playing song is a favourite of its source.
std::optional<QString> favoriteVideoID(const HeartInputs& in);
// The lower-cased title, "|" and the lower-cased artist.
QString musicKey(const PlayerState& state);
// The heart's tool tip.
QString help(bool enabled, bool isFavorite, bool youtubePending);
} // namespace FavoriteHeartPolicy

// The player panel's heart: whether the playing song is a favourite, whether
// the heart can be used, and the click, for every source (Subsonic hearts
// are the server's stars, the others the favourites store). The state goes
// to the HeartBridge too, so the notch's heart follows it. Main thread.
class FavoriteHeart : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)
    Q_PROPERTY(int tick READ tick NOTIFY tickChanged)
public:
    struct Services {
        NowPlayingService& nowPlaying;
        SettingsStore& settings;
        FavoritesStore& favorites;
        LocalFilesStore& localFiles;
        SubsonicStore* subsonic = nullptr;
        HeartBridge& bridge;
    };

    explicit FavoriteHeart(Services services, QObject* parent = nullptr);

    bool isFavorite() const { return isFavorite_; }
    bool enabled() const { return enabled_; }
    QString help() const;
    int tick() const { return tick_; }

    // The click: bounces the heart and writes to the source's store.
    Q_INVOKABLE void toggle();

signals:
    void changed();
    void tickChanged();

private:
    HeartInputs inputs() const;
    std::optional<QString> youtubeMatch(const HeartInputs& in);
    void refresh();

    Services services_;
    bool isFavorite_ = false;
    bool enabled_ = false;
    bool youtubePending_ = false;
    int tick_ = 0;
};

} // namespace larkspin
