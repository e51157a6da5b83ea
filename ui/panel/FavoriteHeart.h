#pragma once

#include <QObject>

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "core/Track.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace larkspin {

class FavoritesStore;
class HeartBridge;
class NowPlayingService;
class SettingsStore;

namespace FavoriteHeartPolicy {
// The references under which the playing song is a favourite of its source,
// each from what that source knows of it: the page's video ID, the Music
// app's track (or its song), the Spotify track URI, the in-app player's
// track under the source's favourite prefix.
std::optional<QString> videoReference(const PlayerState& state);
std::optional<QString> musicReference(const PlayerState& state);
std::optional<QString> spotifyReference(const PlayerState& state);
std::optional<QString> trackReference(PlaybackSource source, const std::optional<Track>& track);
// The lower-cased title, "|" and the lower-cased artist.
QString musicKey(const PlayerState& state);
// The heart's tool tip.
QString help(bool enabled, bool isFavorite, bool pending);
} // namespace FavoriteHeartPolicy

// The playing song's heart as one source reads it.
struct HeartReading {
    bool isFavorite = false;
    // The song is named well enough for the heart to be used.
    bool identified = false;
    // The song's details are still loading: the heart waits.
    bool pending = false;
};

// What the heart asks of one source: its hearts are kept in the favourites
// store or, for a server, as its stars. Every member may stay empty.
struct SourceHeart {
    // The heart of the song the display state shows.
    std::function<HeartReading(const PlayerState& shown)> read;
    // The click: the song stops being a favourite when `isFavorite` (what the
    // heart shows), and becomes one otherwise.
    std::function<void(const PlayerState& shown, bool isFavorite)> toggle;
    // Calls `changed`, in `context`, whenever the source's playing song or its
    // stars change beside the display state and the favourites list.
    std::function<void(QObject* context, std::function<void()> changed)> follow;
};

// The player panel's heart: whether the playing song is a favourite, whether
// the heart can be used, and the click, asked of the selected source's
// heart. The state goes to the HeartBridge too, so the notch's heart follows
// it. Main thread.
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
        HeartBridge& bridge;
        // Each source's heart; a source without one shows a heart that cannot be used.
        std::map<PlaybackSource, SourceHeart> sources;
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
    const SourceHeart* selectedHeart() const;
    void refresh();

    Services services_;
    bool isFavorite_ = false;
    bool enabled_ = false;
    bool pending_ = false;
    int tick_ = 0;
};

} // namespace larkspin
