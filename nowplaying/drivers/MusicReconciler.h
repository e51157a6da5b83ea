#pragma once

#include "sources/music/MusicNowPlaying.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

class MusicArtworkChain;
struct MusicContext;
class MusicSync;

// Turns a reading of the Music app, polled or broadcast, into the Music
// source's display: drops what is stale or superseded, holds the display
// while the app's metadata lags behind a track change, fills in what is
// missing, and publishes the whole state only when something that names the
// track changed (else only its state, duration and position, and only when
// they moved enough).
class MusicReconciler {
public:
    // The artwork service's cached cover address for a title and artist;
    // empty: none is asked.
    using CachedArtwork = std::function<std::optional<QString>(const QString& title, const QString& artist)>;
    // The cover file the Music library already extracted for a persistent
    // ID; asks nothing of the app. Empty: none is asked.
    using LibraryArtwork = std::function<std::optional<QString>(const QString& persistentID)>;

    MusicReconciler(MusicContext& context, MusicSync& sync, MusicArtworkChain& artwork, LibraryArtwork libraryArtwork,
                    CachedArtwork cachedArtwork);

    // A reading; `generation` is its poll's (none for a broadcast one).
    QCoro::Task<void> apply(MusicNowPlaying music, std::optional<int> generation);
    // One of the Music app's player-change broadcasts.
    void handlePlayerInfo(const std::optional<QVariantMap>& userInfo);

private:
    struct Working {
        QString title;
        QString artist;
        QString album;
    };
    QCoro::Task<void> applyPlayerInfo(MusicNowPlaying reading, std::stop_token alive);
    void applyRepeat(const QString& repeatText);
    void applyFastPath(const MusicNowPlaying& reading);
    void publish(const MusicNowPlaying& music, const QString& persistentID, const QString& mappedState, double position,
                 const Working& working);
    QString artworkFor(const QString& trackKey, const QString& persistentID, const Working& working);

    MusicContext& c_;
    MusicSync& sync_;
    MusicArtworkChain& artwork_;
    LibraryArtwork libraryArtwork_;
    CachedArtwork cachedArtwork_;
};

} // namespace larkspin
