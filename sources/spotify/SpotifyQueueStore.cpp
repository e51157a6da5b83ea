/*
 * Holds the queue and its current position, and moves on when the latch reports the end of a
 * track. Starting, stepping and jumping set the index, reset the latch, emit queueChanged and then
 * go through playCurrent, which calls the play handler only while the app is running.
 * observePlayback passes each poll to the policy and turns the outcome into next() or
 * noteExternalTrack(). queueIndex_ stays inside tracks_ while there are tracks and is 0 when there
 * are none.
 */
#include "sources/spotify/SpotifyQueueStore.h"

#include "sources/spotify/SpotifyAppPolicy.h"

namespace larkspin {

namespace Policy = SpotifyQueuePolicy;

SpotifyQueueStore::SpotifyQueueStore(Log log, QObject* parent) : QObject(parent), log_(std::move(log)) {}

void SpotifyQueueStore::log(const QString& message) const
{
    if (log_) {
        log_(message);
    }
}

std::optional<Track> SpotifyQueueStore::currentTrack() const
{
    if (queueIndex_ < 0 || queueIndex_ >= tracks_.size()) {
        return std::nullopt;
    }
    return tracks_[queueIndex_];
}

std::optional<Track> SpotifyQueueStore::peekNextTrack() const
{
    const int next = queueIndex_ + 1;
    if (next < 0 || next >= tracks_.size()) {
        return std::nullopt;
    }
    return tracks_[next];
}

bool SpotifyQueueStore::contains(const QString& uri) const
{
    return std::any_of(tracks_.cbegin(), tracks_.cend(), [&uri](const Track& track) { return track.videoID == uri; });
}

void SpotifyQueueStore::start(const QList<Track>& tracks, int startIndex, const std::optional<QString>& title)
{
    const QList<Track> kept = Policy::playableTracks(tracks);
    if (kept.isEmpty()) {
        return;
    }
    tracks_ = kept;
    queueIndex_ = Policy::startPosition(tracks, kept, startIndex);
    title_ = title;
    // A latch still armed for the former track would take the new URI for the end of a track and
    // skip ahead.
    resetLatch();
    emit queueChanged();
    log(QStringLiteral("queue enter source=spotify count=%1 startIndex=%2").arg(kept.size()).arg(queueIndex_));
    playCurrent();
}

bool SpotifyQueueStore::playCurrent()
{
    // currentTrack() returns a copy, so the handler's argument stays valid even if the handler
    // changes the queue.
    const std::optional<Track> current = currentTrack();
    if (!current) {
        return false;
    }
    // A running check that was not set counts as not running. The queue and its index are kept in
    // that case, so a later call can still play the track.
    if (isSpotifyRunning_ && isSpotifyRunning_()) {
        if (playHandler_) {
            playHandler_(*current);
        }
        return true;
    }
    log(QStringLiteral("queue halt source=spotify reason=app-not-running"));
    return false;
}

void SpotifyQueueStore::clear(const QString& reason)
{
    // An empty queue is left alone, so a repeated clear neither logs nor signals.
    if (tracks_.isEmpty()) {
        return;
    }
    log(QStringLiteral("queue exit source=spotify reason=") + reason);
    tracks_.clear();
    queueIndex_ = 0;
    title_.reset();
    resetLatch();
    emit queueChanged();
}

bool SpotifyQueueStore::next()
{
    if (tracks_.isEmpty()) {
        return false;
    }
    if (queueIndex_ + 1 >= 0 && queueIndex_ + 1 < tracks_.size()) {
        ++queueIndex_;
        resetLatch();
        emit queueChanged();
        return playCurrent();
    }
    // Stepping past the last track ends the whole queue, whereas previous() at the first track
    // returns false and keeps it.
    clear(QStringLiteral("end-of-queue"));
    return false;
}

bool SpotifyQueueStore::previous()
{
    if (tracks_.isEmpty() || queueIndex_ - 1 < 0 || queueIndex_ - 1 >= tracks_.size()) {
        return false;
    }
    --queueIndex_;
    resetLatch();
    emit queueChanged();
    return playCurrent();
}

bool SpotifyQueueStore::jump(int index)
{
    if (index < 0 || index >= tracks_.size()) {
        return false;
    }
    // The current index is accepted too, and plays that track from the queue again.
    queueIndex_ = index;
    resetLatch();
    emit queueChanged();
    return playCurrent();
}

bool SpotifyQueueStore::remove(int index)
{
    if (index < 0 || index >= tracks_.size() || index == queueIndex_) {
        return false;
    }
    tracks_.removeAt(index);
    // Removing index 1 while index 3 plays makes the playing index 2, which is the same track. The
    // latch stays as it is, since the playing track has not changed.
    if (index < queueIndex_) {
        --queueIndex_;
    }
    emit queueChanged();
    // The playing track cannot be removed, so a single track left over is that one. clear() then
    // emits queueChanged a second time.
    if (tracks_.size() < 2) {
        clear(QStringLiteral("emptied-by-removal"));
    }
    return true;
}

bool SpotifyQueueStore::move(int from, int to)
{
    if (from < 0 || from >= tracks_.size() || to < 0 || to >= tracks_.size() || from == to) {
        return false;
    }
    // QList::move counts `to` after the removal, the same convention that indexAfterMove works
    // with.
    tracks_.move(from, to);
    queueIndex_ = Policy::indexAfterMove(from, to, queueIndex_);
    emit queueChanged();
    return true;
}

int SpotifyQueueStore::append(const QList<Track>& tracks)
{
    const QList<Track> kept = Policy::playableTracks(tracks);
    if (!kept.isEmpty()) {
        // The index, the title and the latch stay untouched, and nothing starts to play, even when
        // the queue was empty before.
        tracks_.append(kept);
        emit queueChanged();
    }
    return int(kept.size());
}

bool SpotifyQueueStore::observePlayback(const QString& uri, double position, double duration, bool isPlaying)
{
    if (tracks_.isEmpty()) {
        // Without a queue there is nothing to follow, and no foreign polls may carry over into the
        // next one.
        resetLatch();
        return false;
    }
    // Trimmed here because the latch compares the URI exactly and takes an empty one to mean no
    // track.
    const Policy::Observation seen{uri.trimmed(), position, duration, isPlaying};
    const std::optional<Track> current = currentTrack();
    const Policy::LatchOutcome outcome = Policy::observe(
        latch_, seen, current ? std::optional<QString>(current->videoID) : std::nullopt, contains(seen.uri));
    switch (outcome) {
    case Policy::LatchOutcome::none:
        return false;
    case Policy::LatchOutcome::foreignTrack:
        noteExternalTrack(seen.uri);
        return false;
    case Policy::LatchOutcome::trackEnded:
        log(QStringLiteral("queue advance source=spotify reason=track-end-latch"));
        // next() returns false at the end of the queue or when the app is not running, so true
        // means that another track was asked for.
        return next();
    case Policy::LatchOutcome::stoppedAtEnd:
        log(QStringLiteral("queue advance source=spotify reason=stopped-at-end"));
        return next();
    }
    return false;
}

// A URI found in the queue only moves the index to its first occurrence, without playCurrent(),
// because the app has already picked it. One that is not found ends the queue; an empty one
// changes nothing.
void SpotifyQueueStore::noteExternalTrack(const QString& uri)
{
    const QString trimmed = uri.trimmed();
    if (tracks_.isEmpty() || trimmed.isEmpty()) {
        return;
    }
    for (int i = 0; i < tracks_.size(); ++i) {
        if (tracks_[i].videoID == trimmed) {
            if (i != queueIndex_) {
                queueIndex_ = i;
                emit queueChanged();
            }
            resetLatch();
            return;
        }
    }
    clear(QStringLiteral("user-picked-outside-queue"));
}

} // namespace larkspin
