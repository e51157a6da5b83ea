/*
 * Keeps a list of tracks and an index in step with the one or two items the player holds. The
 * store sets the queue, then open() resolves the entry, makes it the current item, plays it and
 * preloads the one after. Item ids tie the player's queued reports to current_, so late ones about
 * replaced items are dropped. At the end of an item the preloaded one takes over if it still
 * matches the queue; otherwise, as after a failure, a signal leaves the next step to the store.
 * Each address is handed back through releaseAddress.
 */
#include "playback/QueuePlayer.h"

#include "playback/LocalPlaybackPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace {

// A resume point this close to the start plays from the start.
constexpr double minimumResumeSeconds = 1.0;

} // namespace

QueuePlayer::QueuePlayer(std::unique_ptr<LocalAudioPlayer> player, Source source, QObject* parent)
    : QObject(parent), player_(std::move(player)), source_(std::move(source))
{
    // The source is still kept, so queue edits work; the methods below test player_ before using
    // it.
    if (!player_) {
        return;
    }
    player_->setParent(nullptr); // owned through player_
    // Queued: the handlers change the player's items, which must not happen
    // inside the player's own signal.
    connect(player_.get(), &LocalAudioPlayer::itemReady, this, &QueuePlayer::onItemReady, Qt::QueuedConnection);
    connect(player_.get(), &LocalAudioPlayer::itemFailed, this, &QueuePlayer::onItemFailed, Qt::QueuedConnection);
    connect(player_.get(), &LocalAudioPlayer::itemFinished, this, &QueuePlayer::onItemFinished,
            Qt::QueuedConnection);
    connect(player_.get(), &LocalAudioPlayer::seekCompleted, this, &QueuePlayer::seekCompleted,
            Qt::QueuedConnection);
    // A queued report can arrive after another item became current, so the id is checked on
    // arrival.
    connect(
        player_.get(), &LocalAudioPlayer::itemLengthChanged, this,
        [this](ItemId item) {
            if (item == current_) {
                emit currentLengthChanged();
            }
        },
        Qt::QueuedConnection);
}

QueuePlayer::~QueuePlayer()
{
    // player_ is destroyed before the QObject base is, so its connections are cut while this
    // object is still whole.
    if (player_) {
        player_->disconnect(this);
    }
}

// ---- The queue

std::optional<Track> QueuePlayer::entry() const
{
    if (index_ >= 0 && index_ < queue_.size()) {
        return queue_[index_];
    }
    return std::nullopt;
}

// Touches neither the player nor the preload: the old item stays until the store calls open() or
// stop(). An empty list leaves index 0, for which entry() gives nothing.
void QueuePlayer::setQueue(QList<Track> tracks, qsizetype index)
{
    queue_ = std::move(tracks);
    index_ = index >= 0 && index < queue_.size() ? index : 0;
    failures_ = 0;
}

void QueuePlayer::clear()
{
    stop();
    queue_.clear();
    index_ = 0;
    failures_ = 0;
}

bool QueuePlayer::jump(qsizetype index)
{
    if (index < 0 || index >= queue_.size()) {
        return false;
    }
    index_ = index;
    return true;
}

bool QueuePlayer::remove(qsizetype index)
{
    // The current entry cannot go, since the player's item and index_ both stand for it.
    if (index < 0 || index >= queue_.size() || index == index_) {
        return false;
    }
    queue_.removeAt(index);
    // With index_ at 3, removing entry 1 moves the current track to 2.
    if (index < index_) {
        --index_;
    }
    // The entry after the current one may be a different one now, so the preload is built again.
    preloadNext();
    return true;
}

bool QueuePlayer::move(qsizetype from, qsizetype to)
{
    if (from < 0 || to < 0 || from >= queue_.size() || to >= queue_.size() || from == to) {
        return false;
    }
    queue_.move(from, to);
    index_ = LocalPlaybackPolicy::indexAfterMove(index_, from, to);
    preloadNext();
    return true;
}

bool QueuePlayer::append(const Track& track)
{
    if (queue_.isEmpty()) {
        return false;
    }
    // Only when the current entry was the last does an append change what comes next; otherwise
    // the present preload stands.
    const bool wasLast = index_ == queue_.size() - 1;
    queue_.append(track);
    if (wasLast) {
        preloadNext();
    }
    return true;
}

// ---- Items

bool QueuePlayer::open(std::optional<double> resumeAt)
{
    const std::optional<Track> track = entry();
    if (!track) {
        return false;
    }
    // Resolved before anything is let go, so a track that cannot be opened leaves the present item
    // and its preload as they were.
    const std::optional<QString> address = source_.resolve(*track);
    if (!address) {
        return false;
    }
    dropPreload();
    releaseAddress(currentAddress_);
    failed_.reset();
    handledFailed_.reset();
    pendingResume_.reset();
    currentAddress_ = *address;
    if (player_) {
        current_ = player_->setCurrentItem(*address);
    }
    // Runs before play(), so a speed set here applies from the first sound.
    if (source_.opened) {
        source_.opened();
    }
    // Only stored here: the seek waits for onItemReady, and play() does not wait for it.
    if (resumeAt && *resumeAt > minimumResumeSeconds) {
        pendingResume_ = *resumeAt;
    }
    play();
    preloadNext();
    return true;
}

void QueuePlayer::stop()
{
    if (player_) {
        player_->pause();
        player_->removeAllItems();
    }
    // Nothing of the old items remains in the player, so nothing stays
    // preloaded either.
    preloaded_.reset();
    preloadedTrack_.reset();
    releaseAddress(preloadedAddress_);
    releaseAddress(currentAddress_);
    current_.reset();
    failed_.reset();
    handledFailed_.reset();
    pendingResume_.reset();
}

// Takes the field itself and empties it, so a second call on the same field releases nothing.
void QueuePlayer::releaseAddress(QString& address)
{
    if (!address.isEmpty() && source_.release) {
        source_.release(address);
    }
    address.clear();
}

// The item leaves the player before its address is released, so the source does not forget an
// address still queued to play.
void QueuePlayer::dropPreload()
{
    if (player_ && preloaded_) {
        player_->removeNextItem();
    }
    preloaded_.reset();
    preloadedTrack_.reset();
    releaseAddress(preloadedAddress_);
}

void QueuePlayer::preloadNext()
{
    dropPreload();
    // After stop() current_ is empty, so queue edits made while stopped resolve and load nothing.
    if (!player_ || !current_ || !player_->currentItem() || !hasNext() || index_ < 0) {
        return;
    }
    const Track& next = queue_[index_ + 1];
    if (const std::optional<QString> address = source_.resolve(next)) {
        preloadedAddress_ = *address;
        preloaded_ = player_->setNextItem(*address);
        preloadedTrack_ = next;
    }
}

void QueuePlayer::play()
{
    if (player_) {
        player_->play();
    }
}

void QueuePlayer::pause()
{
    if (player_) {
        player_->pause();
    }
}

bool QueuePlayer::isPlaying() const
{
    return player_ && player_->isPlaying();
}

bool QueuePlayer::hasItem() const
{
    return player_ && player_->currentItem().has_value();
}

bool QueuePlayer::currentItemFailed() const
{
    // Without the test of current_, two empty optionals would compare equal and an idle player
    // would count as failed.
    return current_ && failed_ == current_;
}

double QueuePlayer::position() const
{
    return hasItem() ? player_->currentTime() : 0;
}

double QueuePlayer::itemDuration() const
{
    return hasItem() ? player_->currentItemDuration() : 0;
}

bool QueuePlayer::seek(double seconds, double knownDuration)
{
    if (!player_) {
        return false;
    }
    const double itemLength = itemDuration();
    // An item length that is not finite counts as 0, leaving knownDuration to set the limit. An
    // item of 180 s with a known 200 s lets a seek reach 200; with both 0, no upper limit applies.
    const double limit = std::max(std::isfinite(itemLength) ? itemLength : 0.0, knownDuration);
    player_->seek(LocalPlaybackPolicy::seekTarget(seconds, limit));
    return true;
}

// ---- Player reports

void QueuePlayer::onItemReady(ItemId item)
{
    if (item != current_) {
        return;
    }
    // One item becoming ready ends the run of failures, so the count passed to currentFailed
    // starts again at 1.
    failures_ = 0;
    if (pendingResume_) {
        const double at = *pendingResume_;
        // Cleared before the seek, so a second ready report for the same item does not jump back
        // to the resume point.
        pendingResume_.reset();
        player_->seek(at);
    }
}

void QueuePlayer::onItemFinished(ItemId item)
{
    // Copied before index_ moves, so the signal names the track that ended and not the one taking
    // over.
    const std::optional<Track> finished = entry();
    if (item != current_ || !finished) {
        return; // an item that is no longer the current one
    }
    // The queue may have changed since the preload, so the player must still hold the item and the
    // next entry must carry the same track id.
    const bool handOver = preloaded_ && preloadedTrack_ && player_->containsItem(*preloaded_) && hasNext()
                          && queue_[index_ + 1].id == preloadedTrack_->id;
    if (handOver) {
        ++index_;
        releaseAddress(currentAddress_);
        // The address changes owner without a release, because its item is now the current one.
        // Clearing the preload fields keeps the dropPreload() inside the later preloadNext() from
        // removing or releasing it.
        currentAddress_ = preloadedAddress_;
        preloadedAddress_.clear();
        current_ = preloaded_;
        preloaded_.reset();
        preloadedTrack_.reset();
        failed_.reset();
        handledFailed_.reset();
        pendingResume_.reset();
    } else {
        // Whatever was preloaded is no longer next in line.
        dropPreload();
    }
    // Sent once index_ and current_ agree, so a slot reads the new state. The next preload comes
    // after it and follows any queue edit the slot made.
    emit currentFinished(*finished, handOver);
    if (handOver) {
        preloadNext();
    }
}

void QueuePlayer::onItemFailed(ItemId item)
{
    // Only the current item counts, and each item once, however many ways
    // its failure is reported. A preloaded item's failure is reported again
    // once it is current.
    if (item != current_) {
        return;
    }
    failed_ = item;
    if (handledFailed_ == item) {
        return;
    }
    // Remembered before the signal goes out, so a repeat for this item leaves the count alone.
    handledFailed_ = item;
    ++failures_;
    emit currentFailed(failures_);
}

// ---- Speed and volume

bool QueuePlayer::engineIsMuted() const
{
    return player_ && player_->isMuted();
}

double QueuePlayer::engineRate() const
{
    return player_ ? player_->speed() : 1.0;
}

void QueuePlayer::setEngineRate(double rate)
{
    // The speed is the one every item plays at; setting it never starts playback.
    if (!player_) {
        return;
    }
    const double clamped = LocalPlaybackPolicy::clampRate(rate);
    // An unchanged speed sends no rateChanged. Asking for 10 while the player is at 4 clamps to 4
    // and stops here.
    if (clamped == player_->speed()) {
        return;
    }
    player_->setSpeed(clamped);
    emit rateChanged();
}

double QueuePlayer::engineVolume() const
{
    return player_ ? LocalPlaybackPolicy::clampVolume(player_->volume()) : 1.0;
}

void QueuePlayer::setEngineVolume(double volume)
{
    // NaN is ignored here, since clampVolume would turn it into 0 and silence the player.
    if (!player_ || std::isnan(volume)) {
        return;
    }
    const double clamped = LocalPlaybackPolicy::clampVolume(volume);
    // Differences below 0.001 count as no change: going from 0.5 to 0.5004 neither sets the volume
    // nor signals.
    if (std::abs(clamped - player_->volume()) < 0.001) {
        return;
    }
    player_->setVolume(clamped);
    emit volumeChanged();
}

} // namespace larkspin
