#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "sources/subsonic/SubsonicClientError.h"
#include "sources/subsonic/SubsonicConnection.h"
#include "sources/subsonic/SubsonicLibrary.h"
#include "playback/InAppPlayerStore.h"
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
// browser, favourites) and the in-app player, and adds what the server's
// songs bring to it: their streams, covers, scrobbles and retries. Main thread.
class SubsonicStore : public QObject, private InAppPlayerStore::Source {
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

    // ---- Playback
    // The in-app player: transport, queue edits and the driver's readings.
    InAppPlayerStore& player() { return *player_; }
    const InAppPlayerStore& player() const { return *player_; }
    // A playlist from its entry at `playlistIndex` when that is inside it,
    // else from the track's first entry, else from the top.
    void play(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex);
    // The same queue, placed without starting it.
    void activatePlaylist(const Playlist& playlist, const Track& track, std::optional<int> startIndex);
    // The lists the queue names its playlist from.
    const QList<Playlist>& playlists() const { return library_->playlists(); }

    // ---- Artwork
    QCoro::Task<std::optional<QString>> resolveCoverArtURL(QString coverArtId);
    QCoro::Task<std::optional<ArtworkResult>> resolveFallbackArtworkResult(QString title, QString artist,
                                                                          QString album, QString trackID);
    void resolveArtworkForCurrentTrack(const Track& track);

private:
    QString coverMarker(const Track& track) const;
    void sendScrobble(const QString& id, bool submission);
    void startArtworkStep(const Track& track, bool songStart);
    void applyArtwork(quint64 generation, const QString& artURL, const QString& appleURL, const QString& reason);
    // What the server's songs add to the in-app player.
    QString albumOf(const Track& track) const override;
    double durationOf(const Track& track) const override;
    void commandArrived(const QString& command) override;
    void songChosen(const Track& track) override;
    void songStarted(const Track& track) override;
    void songNotOpened(const Track& track) override;
    void songFinished(const Track& finished) override;
    void songHandedOver(const Track& track) override;
    void itemFailed(int failuresInARow) override;
    void stateChanged(const QString& reason, const PlayerState& state) override;
    // With nothing playing, the server's error (songs that would not play, a
    // server out of reach), as the Server page shows it.
    std::optional<QString> stoppedMessage() const override;
    void sourceSelected() override;
    // The song the state file names is shown, cover and all, until a play
    // request opens it.
    void restoreSong(const PlayerState& restored) override;

    Clock& clock_;
    // Before the library and the player, which use its client.
    std::unique_ptr<SubsonicConnection> connection_;
    std::unique_ptr<SubsonicLibrary> library_;
    SubsonicStreamRelay* relay_;

    // Playback.
    std::unique_ptr<InAppPlayerStore> player_;
    FallbackArtwork fallbackArtwork_;
    // Why the last stream address could not be made.
    std::optional<SubsonicClientError> streamFailure_;
    bool scrobbledCurrentTrack_ = false;
    std::optional<QString> streamRetryTrackID_;
    quint64 songGeneration_ = 0; // moves on with every chosen or gaplessly reached song

    // Artwork.
    QSet<QString> knownDefaultCoverArtIDs_;

    // Stopped first thing in the destructor: the store's coroutines, which
    // run side by side, check its token after every await.
    std::stop_source lifetime_;
};

} // namespace larkspin
