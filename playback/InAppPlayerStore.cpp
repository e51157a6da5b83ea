/*
 * Runs playback for one source by joining a QueuePlayer, which holds the queue and the audio item,
 * to the source's hooks, which supply song details and decide what failures lead to. Most commands
 * move the queue position, update the active ids, publish a reason and then go through
 * playCurrentTrack, where an entry is adopted as the shown song and opened. Signals from the
 * player come back as further published reasons or as onFinished. The shown song is kept apart
 * from the queue, so it can outlive it and be opened again. Publishing runs listener and hook
 * synchronously, so fields must be in their new state before each publish.
 */
#include "playback/InAppPlayerStore.h"

#include "core/async/Clock.h"
#include "playback/LocalPlaybackPolicy.h"

#include <cmath>
#include <utility>

namespace larkspin {

namespace Policy = LocalPlaybackPolicy;

InAppPlayerStore::InAppPlayerStore(Rules rules, Clock& clock, std::unique_ptr<LocalAudioPlayer> player,
                                   QueuePlayer::Source opening, Source& hooks, QObject* parent)
    : QObject(parent), rules_(std::move(rules)), clock_(clock), hooks_(hooks),
      player_(std::make_unique<QueuePlayer>(std::move(player), std::move(opening)))
{
    // A failure publishes nothing here; the hook gets the count and decides whether to skip, stop
    // or tell something.
    connect(player_.get(), &QueuePlayer::currentFailed, this, [this](int failures) { hooks_.itemFailed(failures); });
    connect(player_.get(), &QueuePlayer::currentFinished, this, &InAppPlayerStore::onFinished);
    connect(player_.get(), &QueuePlayer::seekCompleted, this, [this] { publishStateChange(QStringLiteral("seek")); });
    connect(player_.get(), &QueuePlayer::currentLengthChanged, this,
            [this] { publishStateChange(QStringLiteral("length")); });
    connect(player_.get(), &QueuePlayer::volumeChanged, this, [this] { publishStateChange(QStringLiteral("volume")); });
    connect(player_.get(), &QueuePlayer::rateChanged, this, [this] { publishStateChange(QStringLiteral("rate")); });
}

InAppPlayerStore::~InAppPlayerStore()
{
    // The fields declared after player_ are destroyed before it, so a signal sent while the player
    // is torn down would otherwise run a slot that reads dead fields.
    player_->disconnect(this);
}

// ---- The queue

void InAppPlayerStore::setActiveIds(std::optional<QString> playlistId, std::optional<QString> trackId)
{
    // Both ids are stored before the signal, so a slot never sees a new playlist paired with the
    // old track; setting equal ids emits nothing.
    if (activePlaylistId_ != playlistId || activeTrackId_ != trackId) {
        activePlaylistId_ = std::move(playlistId);
        activeTrackId_ = std::move(trackId);
        emit activeIdsChanged();
    }
}

void InAppPlayerStore::showQueueIndex()
{
    // Moving within a queue keeps the playlist id. With no entry the ids stay as they were.
    if (const std::optional<Track> entry = player_->entry()) {
        setActiveIds(activePlaylistId_, entry->id);
    }
}

void InAppPlayerStore::placeQueue(QList<Track> tracks, qsizetype index, std::optional<QString> playlistId,
                                  std::optional<QString> title, std::optional<Resume> resume)
{
    // The hook runs while the player still holds the old queue, so a source can still read what is
    // being replaced.
    hooks_.queueReplaced();
    transientQueueTitle_ = std::move(title);
    player_->setQueue(std::move(tracks), index);
    // The entry is read back from the player because it may have corrected the index; an empty
    // queue yields no track id.
    const std::optional<Track> entry = player_->entry();
    setActiveIds(std::move(playlistId), entry ? std::optional<QString>(entry->id) : std::nullopt);
    // Assigned even when none was given, so a resume point from an earlier queue cannot apply to
    // this one.
    resume_ = std::move(resume);
}

void InAppPlayerStore::playList(QList<Track> tracks, qsizetype index, const QString& playlistId)
{
    placeQueue(std::move(tracks), index, playlistId, std::nullopt);
    // The active ids are already new here, but currentTrack_ changes only when playCurrentTrack
    // adopts the entry.
    publishStateChange(QStringLiteral("activate-playlist"));
    playCurrentTrack();
}

void InAppPlayerStore::playQueue(const QList<Track>& tracks, qsizetype startIndex,
                                 const std::optional<QString>& title)
{
    if (tracks.isEmpty()) {
        return;
    }
    placeQueue(tracks, startIndex, std::nullopt, title);
    publishStateChange(QStringLiteral("transient-queue-start"));
    playCurrentTrack();
}

bool InAppPlayerStore::jumpToQueueIndex(qsizetype index)
{
    if (!player_->jump(index)) {
        return false;
    }
    showQueueIndex();
    publishStateChange(QStringLiteral("queue-jump"));
    playCurrentTrack();
    return true;
}

bool InAppPlayerStore::removeFromQueue(qsizetype index)
{
    if (!player_->remove(index)) {
        return false;
    }
    publishStateChange(QStringLiteral("queue-remove"));
    return true;
}

bool InAppPlayerStore::moveInQueue(qsizetype from, qsizetype to)
{
    if (!player_->move(from, to)) {
        return false;
    }
    publishStateChange(QStringLiteral("queue-reorder"));
    return true;
}

bool InAppPlayerStore::enqueueLast(const Track& track)
{
    if (!player_->append(track)) {
        return false;
    }
    publishStateChange(QStringLiteral("queue-add"));
    return true;
}

bool InAppPlayerStore::skipEntry()
{
    if (!player_->hasNext()) {
        return false;
    }
    // Meant to be callable from prepareCurrent: playCurrentTrack reads the entry only after that
    // hook, so it opens the one reached here.
    player_->jump(player_->index() + 1);
    showQueueIndex();
    return true;
}

void InAppPlayerStore::clearQueue()
{
    setActiveIds(std::nullopt, std::nullopt);
    transientQueueTitle_.reset();
    hooks_.queueReplaced();
    resume_.reset();
    // Whether the song stays shown depends on stopKeepsSong; when it does, playOrOpen can rebuild
    // a queue from it.
    stopPlayback();
    player_->clear();
}

void InAppPlayerStore::deactivatePlaylistPlayback()
{
    clearQueue();
    publishStateChange(QStringLiteral("deactivate-playback"));
}

void InAppPlayerStore::stopPlayback()
{
    player_->stop();
    isStarting_ = false;
    if (!rules_.stopKeepsSong) {
        currentTrack_.reset();
        artwork_ = {};
    }
}

// ---- The song

std::optional<Track> InAppPlayerStore::currentTrackForUI() const
{
    // The chosen song wins over the queue's entry, so a restored or kept song shows even when the
    // queue is empty.
    if (currentTrack_) {
        return currentTrack_;
    }
    return player_->entry();
}

void InAppPlayerStore::adopt(const Track& track)
{
    // The source's library may not know the song yet (a song a relaunch
    // restored, before the server's library has loaded): what the shown
    // song already said of its album and length stays until it does.
    const bool sameSong = currentTrack_ && currentTrack_->id == track.id;
    const QString album = hooks_.albumOf(track);
    const double duration = hooks_.durationOf(track);
    // If the shown song has album "Dawn" and length 240 and the library answers empty and 0 for
    // the same id, both values stay; for another id they become empty and 0.
    currentAlbum_ = album.isEmpty() && sameSong ? currentAlbum_ : album;
    currentTrackDuration_ = duration <= 0 && sameSong ? currentTrackDuration_ : duration;
    currentTrack_ = track;
    artwork_ = {};
}

void InAppPlayerStore::showSong(const Track& track, const QString& album, double duration, const Artwork& artwork)
{
    currentTrack_ = track;
    currentAlbum_ = album;
    // Zero stands for an unknown length, so NaN, infinite and negative values all become 0.
    currentTrackDuration_ = std::isfinite(duration) && duration > 0 ? duration : 0;
    artwork_ = artwork;
}

void InAppPlayerStore::showArtwork(const Artwork& artwork, const QString& reason)
{
    artwork_ = artwork;
    publishStateChange(reason);
}

void InAppPlayerStore::playCurrentTrack(std::optional<double> resumeAt)
{
    hooks_.commandArrived(QStringLiteral("play-current"));
    // The hook may move the queue with skipEntry, so the entry must be read after it, not before.
    if (!hooks_.prepareCurrent()) {
        return;
    }
    const std::optional<Track> entry = player_->entry();
    if (!entry) {
        return;
    }
    const Track track = *entry;
    adopt(track);
    // An entry placed with a resume point (the restored song) picks up
    // there; any other starts from its beginning.
    if (!resumeAt && resume_ && resume_->trackId == track.id) {
        // An explicit resumeAt wins. With a resume point of 95 for song A, opening A starts at 95,
        // but if the source skipped on to B, B gets no start point.
        resumeAt = resume_->position;
    }
    // Used once and dropped whichever song opens, so playing the same song later starts from its
    // beginning.
    resume_.reset();

    // Stays set through the publish, songChosen and open, so readings taken meanwhile report a
    // pending start; it is cleared before either outcome is told.
    isStarting_ = true;
    publishStateChange(QStringLiteral("play-current-selected"));
    hooks_.songChosen(track);
    const bool opened = player_->open(resumeAt);
    isStarting_ = false;
    if (!opened) {
        // The store publishes nothing for a failed opening; what is told and played next is left
        // to the source.
        hooks_.songNotOpened(track);
        return;
    }
    publishStateChange(QStringLiteral("stream-started"));
    hooks_.songStarted(track);
}

void InAppPlayerStore::onFinished(const Track& finished, bool handedOver)
{
    hooks_.songFinished(finished);
    if (!handedOver) {
        // Without a hand-over the end acts like the next command, including its commandArrived
        // call, and after the last entry it clears the queue.
        next();
        return;
    }
    showQueueIndex();
    // On a hand-over the player already stands on the new entry and is sounding it, so the song is
    // adopted but not opened.
    const Track track = *player_->entry();
    adopt(track);
    publishStateChange(QStringLiteral("gapless-advance"));
    hooks_.songHandedOver(track);
}

// ---- Transport

void InAppPlayerStore::playOrOpen(const QString& reason)
{
    if (!player_->needsOpening()) {
        player_->play();
        publishStateChange(reason);
        return;
    }
    // The queue is gone (its last song ended, a relaunch) but the song is
    // still shown: it opens again, alone.
    if (player_->queue().isEmpty() && currentTrack_) {
        // Set on the player directly rather than through placeQueue, which would reset resume_; a
        // matching resume point therefore still reaches playCurrentTrack.
        player_->setQueue({*currentTrack_}, 0);
        setActiveIds(std::nullopt, currentTrack_->id);
    }
    if (!player_->queue().isEmpty()) {
        playCurrentTrack();
        if (rules_.openingPlayTellsItsReason) {
            // With this rule a successful resume tells "play-current-selected", "stream-started"
            // and then "resume"; without it the last is left out.
            publishStateChange(reason);
        }
        return;
    }
    if (hooks_.playWithoutQueue()) {
        return;
    }
    publishStateChange(reason);
}

void InAppPlayerStore::togglePlayPause()
{
    hooks_.commandArrived(QStringLiteral("toggle"));
    if (player_->isPlaying()) {
        player_->pause();
        publishStateChange(QStringLiteral("toggle"));
        return;
    }
    playOrOpen(QStringLiteral("toggle"));
}

void InAppPlayerStore::resume()
{
    hooks_.commandArrived(QStringLiteral("resume"));
    playOrOpen(QStringLiteral("resume"));
}

void InAppPlayerStore::pause()
{
    // Publishes no reason itself, unlike the pausing branch of togglePlayPause.
    player_->pause();
}

void InAppPlayerStore::next()
{
    hooks_.commandArrived(QStringLiteral("next"));
    if (player_->queue().isEmpty()) {
        return;
    }
    if (!player_->hasNext()) {
        // Going past the last entry ends the queue instead of wrapping round.
        deactivatePlaylistPlayback();
        return;
    }
    player_->jump(player_->index() + 1);
    showQueueIndex();
    publishStateChange(QStringLiteral("next-selected"));
    playCurrentTrack();
}

void InAppPlayerStore::previous()
{
    hooks_.commandArrived(QStringLiteral("previous"));
    if (player_->queue().isEmpty()) {
        return;
    }
    // The step back below has no bounds check of its own: it relies on the policy answering
    // restart for the first entry, where index - 1 would be -1.
    if (Policy::previousStep(player_->index(), player_->position(), rules_.previousRestartsAfterSeconds)
        == Policy::PreviousStep::restart) {
        player_->seek(0, 0);
        publishStateChange(QStringLiteral("prev-restart"));
        return;
    }
    player_->jump(player_->index() - 1);
    showQueueIndex();
    publishStateChange(QStringLiteral("prev-selected"));
    playCurrentTrack();
}

void InAppPlayerStore::seek(double seconds)
{
    // "seek" is told when the player reports the seek done; without a
    // player nothing follows, so it is told at once.
    if (!player_->seek(seconds, currentTrackDuration_)) {
        publishStateChange(QStringLiteral("seek"));
    }
}

// ---- The reading

std::optional<QString> InAppPlayerStore::stoppedMessage() const
{
    // While a song is opening the player may hold no item yet, so the starting flag keeps a stale
    // explanation from showing.
    if (player_->hasItem() || isStarting_) {
        return std::nullopt;
    }
    return hooks_.stoppedMessage();
}

void InAppPlayerStore::publishStateChange(const QString& reason)
{
    // One snapshot serves both receivers, so the listener and then the hook see the same state
    // even if the listener changes something.
    const PlayerState state = snapshotPlayerState();
    reportState(reason, state);
    hooks_.stateChanged(reason, state);
}

PlayerState InAppPlayerStore::snapshotPlayerState() const
{
    const std::optional<Track> shown = currentTrackForUI();
    PlayerState state;
    if (shown) {
        state.track = shown->title;
        state.artist = shown->artist;
    }
    // With no stored album the library is asked at every reading, so one that loads late still
    // fills the name in.
    state.album = !currentAlbum_.isEmpty() ? currentAlbum_ : (shown ? hooks_.albumOf(*shown) : QString());
    state.state = Policy::stateWord(player_->isPlaying(), isStarting_ && shown, player_->hasItem());
    state.artPath = artwork_.path;
    state.artURL = artwork_.url;
    state.appleURL = artwork_.appleURL;
    if (shown && !shown->id.isEmpty()) {
        state.url = rules_.referencePrefix + shown->id; // a song's address is its reference
        state.refreshURL = state.url;
    }
    const double position = player_->position();
    state.position = std::isfinite(position) ? position : 0;
    const double itemDuration = player_->itemDuration();
    // The player's own length wins once known; if it reports 0 and the stored length is 215, the
    // reading says 215.
    state.duration = std::isfinite(itemDuration) && itemDuration > 0 ? itemDuration : currentTrackDuration_;
    if (resume_ && !player_->hasItem() && shown && shown->id == resume_->trackId) {
        // An entry not opened yet: where a play request will start it.
        state.position = resume_->position;
        state.duration = hooks_.durationOf(*shown);
    }
    state.updated = clock_.nowMs();
    state.rate = player_->engineRate();
    state.pending = isStarting_ && shown.has_value();
    // Only the cover's url counts here: a cover with just a local path still reads as loading
    // during the start.
    state.metaLoading = rules_.coverLoadsWithSong && shown && artwork_.url.trimmed().isEmpty() && isStarting_;
    state.userVisible = true;
    state.userHidden = false;
    return state;
}

} // namespace larkspin
