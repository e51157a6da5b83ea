#pragma once

#include "sources/music/MusicTrackMetadata.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

struct MusicContext;
class MusicSync;

// Finds the cover of the Music track on display, one lookup at a time:
// Apple Music's catalogue, the library's artwork files, the Music app's own
// extraction, then the artwork service. The newest lookup alone may write to
// the display; a track whose lookup found nothing is not looked up again
// until the track changes (or a caller forces it), and its loading look
// gives way to the placeholder after the no-artwork timeout.
class MusicArtworkChain {
public:
    // The sources, in the order they are asked. An empty callback skips its
    // source; every one answers an address or nothing, and reports its own
    // errors.
    struct Sources {
        using ByPersistentID = std::function<QCoro::Task<std::optional<QString>>(QString persistentID)>;
        // Whether Apple Music access is authorised; empty: never.
        std::function<bool()> appleMusicAuthorized;
        // The catalogue's artwork for a song, at `size` pixels.
        std::function<QCoro::Task<std::optional<QString>>(QString title, QString artist, QString album, int size)>
            appleMusicArtwork;
        // An artwork file the library already extracted; asks nothing of the app.
        ByPersistentID cachedArtworkURL;
        // The library's track by persistent ID, its artwork extracted.
        ByPersistentID resolveArtworkURL;
        // The Music app's current track (an empty ID) or the one named, its
        // artwork extracted; a track without an ID into a file of its track
        // key's.
        std::function<QCoro::Task<std::optional<QString>>(QString persistentID, QString trackKey)>
            resolveNowPlayingArtworkURL;
        // The artwork service by title and artist, its web search included.
        std::function<QCoro::Task<std::optional<QString>>(QString title, QString artist)> webArtwork;
    };

    // The wait of the no-artwork timeout once a lookup starts.
    static constexpr double noArtworkTimeout = 4.0;
    // At most one lookup per track within this time, unless forced.
    static constexpr double attemptThrottle = 1.1;

    MusicArtworkChain(MusicContext& context, MusicSync& sync, Sources sources);

    // Starts a lookup for the track when its artwork is not known yet and
    // none was tried for it (or `force`); returns at once.
    void updateMusicArtworkIfNeeded(const QString& title, const QString& artist, const QString& album,
                                    const QString& persistentID, const QString& trackKey, bool force);
    // The address a lookup (or a cache) found for `trackKey`; empty: none.
    QString musicArtworkFor(const QString& trackKey) const;
    // The track changed or the source was left: what was found or tried is
    // forgotten, so the next reading starts a lookup afresh.
    void forgetTrack();

private:
    struct Lookup {
        QString trackKey;
        QString persistentID;
        std::uint64_t token = 0;
        QString artworkKey;
        QString title;
        QString artist;
        QString album;
        bool applied = false;
        bool trackMismatch = false;
    };
    enum class Saved { no, lookupID, lookupOrCachedID };

    QCoro::Task<void> lookup(std::stop_token alive, Lookup l);
    // The first source's address and its log text, or none.
    struct Found {
        QString url;
        QString via;
        Saved saved = Saved::no;
    };
    QCoro::Task<std::optional<Found>> askSources(std::stop_token alive, const Lookup& l, bool appleMusic);
    void apply(Lookup& l, const Found& found, const std::optional<MusicTrackMetadata>& hydration);
    void end(const Lookup& l);
    // Lets the loading look go on the next turn, when there is nothing to find.
    void clearLoadingLook();
    bool stillOurs(const std::stop_token& alive) const;

    MusicContext& c_;
    MusicSync& sync_;
    Sources sources_;
    // The newest lookup's: an older one's result is dropped.
    std::uint64_t requestToken_ = 0;
    // A lookup was started for the current track (it stays so once it ended).
    bool lookupStarted_ = false;
    std::optional<QString> lastAttemptKey_;
    double lastAttemptAt_ = 0;
};

} // namespace larkspin
