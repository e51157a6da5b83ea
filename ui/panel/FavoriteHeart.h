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
// each from what that source knows of it: the page's video (else the video
// of the playlist item in play, `active`), the Music app's track (the item in
// play's first, then the display's, else its song), the Spotify track URI,
// the in-app player's track under the source's favourite prefix.
std::optional<QString> videoReference(const PlayerState& state, const std::optional<Track>& active);
std::optional<QString> musicReference(const PlayerState& state, const std::optional<Track>& active);
std::optional<QString> spotifyReference(const PlayerState& state);
std::optional<QString> trackReference(PlaybackSource source, const std::optional<Track>& track);
// The lower-cased title, "|" and the lower-cased artist.
QString musicKey(const PlayerState& state);
// The heart's tool tip; `syncsToSpotify`: the heart writes to the Spotify
// library's Liked Songs rather than the favourites.
QString help(bool enabled, bool isFavorite, bool pending, bool syncsToSpotify);
} // namespace FavoriteHeartPolicy

// The playing song as the heart sees it: the display state and the item of
// the playlist in play that is playing (none without one).
struct HeartSong {
    PlayerState shown;
    std::optional<Track> active;
};

// The playing song's heart as one source reads it.
struct HeartReading {
    bool isFavorite = false;
    // The song is named well enough for the heart to be used.
    bool identified = false;
    // The song's details are still loading: the heart waits.
    bool pending = false;
    // The click writes to the Spotify library's Liked Songs.
    bool syncsToSpotify = false;

    bool operator==(const HeartReading&) const = default;
};

// What the heart asks of one source: its hearts are kept in the favourites
// store or, for a server, as its stars. Every member may stay empty.
struct SourceHeart {
    // The heart of the song the display state shows.
    std::function<HeartReading(const HeartSong& song)> read;
    // The click: the song stops being a favourite when `isFavorite` (what the
    // heart shows), and becomes one otherwise.
    std::function<void(const HeartSong& song, bool isFavorite)> toggle;
    // Calls `changed`, in `context`, whenever the source's playing song or its
    // stars change beside the display state and the favourites list.
    std::function<void(QObject* context, std::function<void()> changed)> follow;
    // Asks the source's library again about the song shown: when the heart is
    // made, on each new address of the display state and on a change of
    // source (`selected`: this source is the one chosen now).
    std::function<void(const PlayerState& shown, bool selected)> reask;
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
    // The heart writes to the Spotify library's Liked Songs (the green dot).
    Q_PROPERTY(bool syncsToSpotify READ syncsToSpotify NOTIFY changed)
    // A liked song in the Halloween week: the heart glows as a ghost.
    Q_PROPERTY(bool ghostStyle READ ghostStyle NOTIFY changed)
    // Counts the clicks that liked a song in the Halloween week.
    Q_PROPERTY(int ghostLikeTick READ ghostLikeTick NOTIFY ghostLikeTickChanged)
public:
    struct Services {
        NowPlayingService& nowPlaying;
        SettingsStore& settings;
        FavoritesStore& favorites;
        HeartBridge& bridge;
        // Each source's heart; a source without one shows a heart that cannot be used.
        std::map<PlaybackSource, SourceHeart> sources;
        // The item of the playlist in play that is playing; none when empty.
        std::function<std::optional<Track>()> activeTrack;
        // The Halloween week; never when empty.
        std::function<bool()> spooky;
        // Loves (or unloves) the song on Last.fm, which sends nothing
        // without a session.
        std::function<void(const QString& artist, const QString& track, bool loved)> love;
        // The generic haptic pattern; called only while haptics are on.
        std::function<void()> hapticFeedback;
    };

    explicit FavoriteHeart(Services services, QObject* parent = nullptr);

    bool isFavorite() const { return reading_.isFavorite; }
    bool enabled() const { return enabled_; }
    QString help() const;
    int tick() const { return tick_; }
    bool syncsToSpotify() const { return reading_.syncsToSpotify; }
    bool ghostStyle() const { return spooky_ && reading_.isFavorite; }
    int ghostLikeTick() const { return ghostLikeTick_; }

    // The click: bounces the heart, loves the song on Last.fm and writes to
    // the source's store.
    Q_INVOKABLE void toggle();

public slots:
    // Reads the song again, for what the heart does not follow itself: the
    // playlist item in play and the season.
    void refresh();
    // Asks every source's library again about the song shown, as when the
    // panel comes on screen.
    void reask();

signals:
    void changed();
    void tickChanged();
    void ghostLikeTickChanged();

private:
    const SourceHeart* selectedHeart() const;
    HeartSong song() const;
    bool spooky() const { return services_.spooky && services_.spooky(); }
    void followDisplayState();
    void love(const PlayerState& shown, bool loved);

    Services services_;
    HeartReading reading_;
    bool enabled_ = false;
    bool spooky_ = false;
    int tick_ = 0;
    int ghostLikeTick_ = 0;
    // The address the sources were last asked about.
    QString askedURL_;
};

} // namespace larkspin
