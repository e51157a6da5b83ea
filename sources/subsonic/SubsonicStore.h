#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "sources/subsonic/SubsonicClientError.h"
#include "sources/subsonic/SubsonicConnection.h"
#include "sources/subsonic/SubsonicLibrary.h"
#include "playback/InAppPlayback.h"
#include "playback/QueuePlayer.h"
#include "artwork/ArtworkResult.h"

#include <QObject>
#include <QSet>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class Clock;
class SubsonicSession;
class SubsonicStreamRelay;

// The application's one object for the Subsonic source: it composes the
// connection (address, sign-in, health check), the library (playlists,
// browser, favourites) and plays the queue through the in-app player with
// the song's artwork. Main thread.
class SubsonicStore : public QObject, public InAppPlayback {
    Q_OBJECT

public:
    static constexpr int maxConsecutiveStreamFailures = 5;

    // What the store needs from the rest of the application to play: the
    // queue player (owned by the store; without one nothing sounds), the
    // playback extras' track-change hook, and the catalogue artwork lookup.
    using FallbackArtwork = std::function<QCoro::Task<std::optional<ArtworkResult>>(
        QString title, std::optional<QString> artist, QString preferredKey)>;
    struct PlaybackDependencies {
        std::unique_ptr<LocalAudioPlayer> player;
        std::function<void()> localTrackChanged;
        FallbackArtwork fallbackArtwork;
    };

    SubsonicStore(Clock& clock, SubsonicSession& session, QObject* parent = nullptr);
    SubsonicStore(Clock& clock, SubsonicSession& session, PlaybackDependencies deps, QObject* parent = nullptr);
    ~SubsonicStore() override;

    SubsonicConnection& connection() { return *connection_; }
    SubsonicLibrary& library() { return *library_; }
    SubsonicStreamRelay& streamRelay() { return *relay_; }

    // Forgets the server: its sign-in, its library, the queue and any answer
    // still on its way.
    void disconnect();

    // ---- Playback (InAppPlayback)
    PlayerState snapshotPlayerState() const override;
    void previous() override;
    void togglePlayPause() override;
    void next() override;
    void resume() override;
    bool isPlaying() const override;
    void pause() override;
    void publishStateChange(const QString& reason) override;
    void seek(double seconds) override;
    std::optional<QString> activeTrackId() const override { return activeTrackId_; }
    // With nothing playing, the server's error (songs that would not play, a
    // server out of reach), as the Server page shows it.
    std::optional<QString> stoppedMessage() const override;
    void sourceSelected() override;
    void restoreSong(const PlayerState& restored) override;

    void play();
    bool currentItemFailed() const;
    // Builds the stream for the current queue entry and starts it, from the
    // given second or from the start.
    void playCurrentTrack(std::optional<double> resumeAt);
    std::optional<Track> currentTrackForUI() const;
    const std::optional<QString>& activePlaylistId() const { return activePlaylistId_; }
    // The lists the queue names its playlist from.
    const QList<Playlist>& playlists() const { return library_->playlists(); }
    const QList<Track>& queue() const { return player_->queue(); }
    int queueIndex() const { return int(player_->index()); }
    const std::optional<QString>& transientQueueTitle() const { return transientQueueTitle_; }
    bool isStartingStream() const { return isStartingStream_; }
    const std::optional<Track>& preloadedTrack() const { return player_->preloadedTrack(); }
    void play(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex);
    void activatePlaylist(const Playlist& playlist, const Track& track, std::optional<int> startIndex);
    void playQueue(const QList<Track>& tracks, int startIndex, std::optional<QString> title);
    void deactivatePlaylistPlayback();
    void stopPlayback();
    bool jumpToQueueIndex(int index);
    bool removeFromQueue(int index);
    bool moveInQueue(int from, int to);
    bool enqueueLast(const Track& track);

    // The speed and volume the playback extras reach.
    LocalPlaybackEngine& playbackEngine() { return *player_; }

    // ---- Artwork
    const QString& currentArtURL() const { return currentArtURL_; }
    const QString& currentAppleURL() const { return currentAppleURL_; }
    QCoro::Task<std::optional<QString>> resolveCoverArtURL(QString coverArtId);
    QCoro::Task<std::optional<ArtworkResult>> resolveFallbackArtworkResult(QString title, QString artist,
                                                                          QString album, QString trackID);
    void resolveArtworkForCurrentTrack(const Track& track);

signals:
    void activeIdsChanged();

private:
    void attachPlayer(std::unique_ptr<LocalAudioPlayer> player, std::function<void()> trackChanged);
    void onPlayerItemFailed(int failuresInARow);
    void onPlayerItemFinished(const Track& finished, bool handedOver);
    // Playback.
    std::optional<Track> currentEntry() const;
    QString coverMarker(const Track& track) const;
    void setActiveIds(std::optional<QString> playlistId, std::optional<QString> trackId);
    void startStream(const Track& track, std::optional<double> resumeAt);
    // A play request when the player holds no playable item: the current
    // song opens again, the queue's entry or, once the queue is gone (its
    // last song ended, a relaunch), the song the snapshot still names. False
    // when there is none.
    bool reopenCurrentSong();
    void sendScrobble(const QString& id, bool submission);
    void adoptTrack(const Track& track);
    void startArtworkStep(const Track& track, bool songStart);
    void applyArtwork(quint64 generation, const QString& artURL, const QString& appleURL, const QString& reason);
    Clock& clock_;
    // Before the library and the player, which use its client.
    std::unique_ptr<SubsonicConnection> connection_;
    std::unique_ptr<SubsonicLibrary> library_;
    SubsonicStreamRelay* relay_;

    // Playback.
    std::optional<QString> activePlaylistId_;
    std::optional<QString> activeTrackId_;
    std::optional<QString> transientQueueTitle_;
    bool isStartingStream_ = false;
    std::unique_ptr<QueuePlayer> player_;
    FallbackArtwork fallbackArtwork_;
    // Why the last stream address could not be made.
    std::optional<SubsonicClientError> streamFailure_;
    bool scrobbledCurrentTrack_ = false;
    std::optional<QString> streamRetryTrackID_;
    std::optional<Track> currentTrack_;
    QString currentAlbum_;
    double currentTrackDuration_ = 0;
    quint64 songGeneration_ = 0; // moves on with every chosen or gaplessly reached song

    // Artwork.
    QString currentArtURL_;
    QString currentAppleURL_;
    QSet<QString> knownDefaultCoverArtIDs_;

    // Stopped first thing in the destructor: the store's coroutines, which
    // run side by side, check its token after every await.
    std::stop_source lifetime_;
};

} // namespace larkspin
