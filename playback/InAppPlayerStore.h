#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/PlayerState.h"
#include "core/Track.h"
#include "playback/InAppPlayback.h"
#include "playback/QueuePlayer.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace larkspin {

class Clock;

// The in-app player of one source: its queue over the shared QueuePlayer,
// the song it shows, the transport and queue edits, and the reading the
// source's driver publishes. What differs per source comes from its
// `Source` (where a song's details and file come from, what a start, an end
// or a failure also does) and its `Rules` (the previous rule, whether a stop
// keeps the song shown). Main thread.
class InAppPlayerStore final : public QObject, public InAppPlayback {
    Q_OBJECT
public:
    // What the source adds around the shared player. Every hook runs on the
    // main thread, from inside the store's own operations.
    class Source {
    public:
        virtual ~Source() = default;
        // The album and length the source's library knows for a track (empty, 0).
        virtual QString albumOf(const Track& track) const = 0;
        virtual double durationOf(const Track& track) const = 0;
        // A command ("toggle", "resume", "next", "previous") or a song start
        // ("play-current") is about to run.
        virtual void commandArrived(const QString& command) {}
        // Before the current entry opens: the source may pass over entries it
        // cannot open (`skipEntry`); false when it stopped instead.
        virtual bool prepareCurrent() { return true; }
        // The current entry was chosen and "play-current-selected" told; it opens next.
        virtual void songChosen(const Track& track) {}
        // The chosen song opened ("stream-started" told) or could not be opened.
        virtual void songStarted(const Track& track) {}
        virtual void songNotOpened(const Track& track) = 0;
        // An item played to its end, before what follows it.
        virtual void songFinished(const Track& finished) {}
        // The preloaded song took over without a gap ("gapless-advance" told).
        virtual void songHandedOver(const Track& track) {}
        // The current item failed; the source decides what follows.
        virtual void itemFailed(int failuresInARow) = 0;
        // A play request found no queue and no song to open again: the
        // source may start one. True when it did (nothing more is told).
        virtual bool playWithoutQueue() { return false; }
        // Another queue, or none, replaces the one before.
        virtual void queueReplaced() {}
        // The store told its listener about a change.
        virtual void stateChanged(const QString& reason, const PlayerState& state) {}
        // With no item and no song starting: why nothing plays.
        virtual std::optional<QString> stoppedMessage() const { return std::nullopt; }
        virtual void sourceSelected() {}
        virtual void restoreSong(const PlayerState& restored) {}
        virtual bool shownSongHasPlayed() const { return true; }
    };

    // Where an entry not opened yet starts, when it is the given song.
    struct Resume {
        QString trackId;
        double position = 0;
    };
    struct Artwork {
        QString path;
        QString url;
        QString appleURL;
    };

    // The facts of a source's player its rules differ by; a source takes
    // them from its profile row (`Rules::of`).
    struct Rules {
        // A song's address is this prefix and its id.
        QString referencePrefix;
        // Previous starts the song again once it has played longer than
        // this; none: previous always goes back (but restarts the first entry).
        std::optional<double> previousRestartsAfterSeconds;
        // A stop keeps the song shown (idle, still named) until another is
        // chosen, and a play request opens it again.
        bool stopKeepsSong = false;
        // The reading says its text is loading while a chosen song starts
        // without a cover yet.
        bool coverLoadsWithSong = false;
        // A play request that opens the queue's song again still tells its
        // own reason once the opening has told its.
        bool openingPlayTellsItsReason = false;

        template <typename ProfileRow>
        static Rules of(const ProfileRow& row)
        {
            return {row.favoritePrefix, row.previousRestartsAfterSeconds, row.stopKeepsSong,
                    row.coverLoadsWithSong, row.openingPlayTellsItsReason};
        }
    };

    InAppPlayerStore(Rules rules, Clock& clock, std::unique_ptr<LocalAudioPlayer> player,
                     QueuePlayer::Source opening, Source& hooks, QObject* parent = nullptr);
    ~InAppPlayerStore() override;

    // ---- The queue.
    const QList<Track>& queue() const { return player_->queue(); }
    qsizetype queueIndex() const { return player_->index(); }
    const std::optional<QString>& transientQueueTitle() const { return transientQueueTitle_; }
    const std::optional<QString>& activePlaylistId() const { return activePlaylistId_; }
    std::optional<QString> activeTrackId() const override { return activeTrackId_; }
    const std::optional<Track>& preloadedTrack() const { return player_->preloadedTrack(); }
    // Makes the tracks the queue (an index out of range is 0) without
    // opening or telling anything; `resume` says where its entry opens.
    void placeQueue(QList<Track> tracks, qsizetype index, std::optional<QString> playlistId,
                    std::optional<QString> title, std::optional<Resume> resume = std::nullopt);
    // A playlist's items from `index`: "activate-playlist", then the entry plays.
    void playList(QList<Track> tracks, qsizetype index, const QString& playlistId);
    // An ad-hoc queue (nothing for an empty list): "transient-queue-start", then it plays.
    void playQueue(const QList<Track>& tracks, qsizetype startIndex, const std::optional<QString>& title);
    bool jumpToQueueIndex(qsizetype index);
    bool removeFromQueue(qsizetype index);
    bool moveInQueue(qsizetype from, qsizetype to);
    bool enqueueLast(const Track& track);
    // Moves to the next entry without opening or telling it (a source
    // passing over a song it cannot open); false at the end of the queue.
    bool skipEntry();
    // Stops, forgets the queue and tells "deactivate-playback".
    void deactivatePlaylistPlayback();
    // Stops and forgets the queue, telling nothing.
    void clearQueue();
    // Stops the player; the queue stays.
    void stopPlayback();

    // ---- The song.
    // The chosen song, else the queue's entry.
    std::optional<Track> currentTrackForUI() const;
    const std::optional<Track>& currentTrack() const { return currentTrack_; }
    const QString& currentAlbum() const { return currentAlbum_; }
    const Artwork& artwork() const { return artwork_; }
    bool isStarting() const { return isStarting_; }
    // Chosen, playing or shown: a restored song cannot take its place.
    bool hasSong() const { return currentTrack_ || !queue().isEmpty(); }
    // Shows a song the queue does not hold (the one a relaunch restored),
    // so that a play request opens it.
    void showSong(const Track& track, const QString& album, double duration, const Artwork& artwork);
    // The source's cover for the current song, told with `reason`.
    void showArtwork(const Artwork& artwork, const QString& reason);
    // Opens the current entry (from `resumeAt` when it is above a second).
    void playCurrentTrack(std::optional<double> resumeAt = std::nullopt);

    // ---- InAppPlayback
    PlayerState snapshotPlayerState() const override;
    void previous() override;
    void togglePlayPause() override;
    void next() override;
    void resume() override;
    void seek(double seconds) override;
    bool isPlaying() const override { return player_->isPlaying(); }
    // The driver tells "pause" after it (leaving the source).
    void pause() override;
    void publishStateChange(const QString& reason) override;
    std::optional<QString> stoppedMessage() const override;
    void sourceSelected() override { hooks_.sourceSelected(); }
    void restoreSong(const PlayerState& restored) override { hooks_.restoreSong(restored); }
    bool shownSongHasPlayed() const override { return hooks_.shownSongHasPlayed(); }

    // The player beneath, for what a source reads of it and its failure count.
    QueuePlayer& queuePlayer() { return *player_; }
    const QueuePlayer& queuePlayer() const { return *player_; }
    // The speed and volume the playback extras reach.
    LocalPlaybackEngine& playbackEngine() { return *player_; }

signals:
    void activeIdsChanged();

private:
    void setActiveIds(std::optional<QString> playlistId, std::optional<QString> trackId);
    void showQueueIndex();
    void adopt(const Track& track);
    // A play request: the held item plays, else the entry (or the song still
    // shown) opens, else the source may start something.
    void playOrOpen(const QString& reason);
    void onFinished(const Track& finished, bool handedOver);

    const Rules rules_;
    Clock& clock_;
    Source& hooks_;
    std::unique_ptr<QueuePlayer> player_;
    std::optional<QString> activePlaylistId_;
    std::optional<QString> activeTrackId_;
    std::optional<QString> transientQueueTitle_;
    std::optional<Track> currentTrack_;
    QString currentAlbum_;
    double currentTrackDuration_ = 0;
    Artwork artwork_;
    bool isStarting_ = false;
    std::optional<Resume> resume_;
};

} // namespace larkspin
