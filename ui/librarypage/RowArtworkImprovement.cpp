/*
 * Looks for a better cover, and for YouTube a better title, for one song row. Changes to the track
 * or the page's context first drop the findings they make stale, then call restart(), which
 * compares a key and starts run() only if it differs. run() picks the look-up by source. A finding
 * is stored, announced with displayChanged and followed by another restart(); the request flags
 * then keep that new run from asking again.
 */
#include "ui/librarypage/RowArtworkImprovement.h"

#include "artwork/ArtworkService.h"
#include "ui/librarypage/RowArtworkLookup.h"
#include "ui/librarypage/TrackRowPolicy.h"

namespace larkspin {

namespace {

// A blank artist counts as no channel. Any other is returned untrimmed: " Abba " stays " Abba ",
// while "  " gives nullopt.
std::optional<QString> channelOf(const QString& artist)
{
    const QString trimmed = artist.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(artist);
}

} // namespace

RowArtworkImprovement::RowArtworkImprovement(QObject* parent)
    : QObject(parent)
{
}

RowArtworkImprovement::~RowArtworkImprovement()
{
    // The running task holds this, so it is stopped before the members are destroyed.
    task_.cancel();
}

void RowArtworkImprovement::componentComplete()
{
    complete_ = true;
    restart();
}

void RowArtworkImprovement::setPage(LibraryPageModel* page)
{
    if (page_ == page) {
        return;
    }
    // Without this the row would still react to the old page's context changes.
    QObject::disconnect(contextConnection_);
    page_ = page;
    if (page_) {
        contextConnection_ = connect(page_, &LibraryPageModel::artworkContextChanged, this,
                                     &RowArtworkImprovement::contextChanged);
    }
    emit inputsChanged();
    contextChanged();
}

void RowArtworkImprovement::setTrackValue(const QVariant& value)
{
    // A value that is not a Track becomes an empty one, which clears the row rather than keeping
    // the former song.
    setTrack(value.canConvert<Track>() ? value.value<Track>() : Track{});
}

// Drops only what the change makes stale. A new title or id clears all findings; a new video or
// source address clears the catalogue answer but keeps the Music cover; new artwork drops the
// accepted answer but leaves the request flag, so no second look-up follows.
void RowArtworkImprovement::setTrack(const Track& track)
{
    if (track == track_) {
        return;
    }
    const Track old = std::exchange(track_, track);
    const bool wasImproved = improved();
    if (old.title != track.title || old.id != track.id) {
        resetAll();
    } else {
        if (old.videoID != track.videoID || old.sourceURL != track.sourceURL) {
            resetCatalogue();
        }
        // The track's own new artwork wins over an accepted catalogue answer.
        if (old.artworkURL != track.artworkURL && !track.artworkURL.isEmpty()) {
            resolved_.reset();
        }
    }
    emit inputsChanged();
    if (wasImproved || improved()) {
        emit displayChanged();
    }
    restart();
}

void RowArtworkImprovement::setFavouritesRow(bool on)
{
    if (favouritesRow_ != on) {
        favouritesRow_ = on;
        emit inputsChanged();
    }
}

void RowArtworkImprovement::setLibraryIcon(bool on)
{
    if (libraryIcon_ != on) {
        libraryIcon_ = on;
        emit inputsChanged();
    }
}

QString RowArtworkImprovement::artURL() const
{
    // Derived on each read from the track and the findings, so there is no stored display value to
    // keep in step.
    return TrackRowPolicy::derivedDisplay(track_, resolved_, musicArtURL_).artURL;
}

QString RowArtworkImprovement::displayTitle() const
{
    return TrackRowPolicy::derivedDisplay(track_, resolved_, musicArtURL_).displayTitle;
}

void RowArtworkImprovement::resetAll()
{
    resetCatalogue();
    didRequestMusicArt_ = false;
    musicArtURL_.clear();
}

// Clearing the request flag along with the answer is what allows a new look-up.
void RowArtworkImprovement::resetCatalogue()
{
    didRequest_ = false;
    resolved_.reset();
    retryCount_ = 0;
}

void RowArtworkImprovement::contextChanged()
{
    if (page_) {
        const LibraryPageModel::ArtworkContext context = page_->artworkContext();
        const bool wasImproved = improved();
        // The first context has nothing to compare with, so it resets nothing. A new source clears
        // everything; a change of the artwork preference clears only the catalogue part, which
        // depends on it.
        if (lastSource_ && *lastSource_ != context.source) {
            resetAll();
        } else if (lastYouTubePreferred_ && *lastYouTubePreferred_ != context.youtubeArtworkPreferred) {
            resetCatalogue();
        }
        lastSource_ = context.source;
        lastYouTubePreferred_ = context.youtubeArtworkPreferred;
        if (wasImproved != improved()) {
            emit displayChanged();
        }
    }
    restart();
}

// Safe to call after any change: with an unchanged key the current run goes on undisturbed.
void RowArtworkImprovement::restart()
{
    if (!complete_ || !page_) {
        return;
    }
    const LibraryPageModel::ArtworkContext context = page_->artworkContext();
    if (!context.active || !context.lookup || (track_.id.isEmpty() && track_.title.isEmpty())) {
        // Off screen nothing waits; the run starts afresh when the page is back.
        task_.cancel();
        // With the key left in place, the same song would match it on return and no run would
        // start.
        runKey_.clear();
        return;
    }
    // The key includes the cover now shown, so an accepted answer with a new cover gives a new key
    // and one more run.
    const QString key =
        TrackRowPolicy::artworkRunKey(toString(context.source), context.youtubeArtworkPreferred, track_, artURL());
    if (key == runKey_) {
        return;
    }
    runKey_ = key;
    // Track and context are copied into the task, so the run keeps working on the song it was
    // started for.
    task_.replace([this, track = track_, context](std::stop_token stop) { return run(track, context, stop); });
}

QCoro::Task<> RowArtworkImprovement::run(Track track, LibraryPageModel::ArtworkContext context, std::stop_token stop)
{
    if (favouritesRow_) {
        page_->requestFavouriteArtwork(track);
    }
    switch (context.source) {
    case PlaybackSource::music:
        co_await improveMusic(std::move(track), *context.lookup, stop);
        break;
    case PlaybackSource::youtube:
        // With YouTube's own artwork preferred, the catalogue is not asked.
        if (!context.youtubeArtworkPreferred) {
            co_await improveYouTube(std::move(track), *context.lookup, *context.clock, stop);
        }
        break;
    default:
        break;
    }
}

QCoro::Task<> RowArtworkImprovement::improveMusic(Track track, RowArtworkLookup& lookup, std::stop_token stop)
{
    if (didRequestMusicArt_) {
        co_return;
    }
    // Set before the wait, so the run that follows a found cover ends at the test above.
    didRequestMusicArt_ = true;
    if (libraryIcon_ || track.title.trimmed().isEmpty()) {
        co_return;
    }
    // No Music app or Apple Music here: the artwork service is the one place to ask.
    std::optional<ArtworkResult> found = lookup.cachedResult(track.title, channelOf(track.artist), std::nullopt);
    if (!found) {
        found = co_await lookup.resolve(track.title, channelOf(track.artist), std::nullopt, false, false);
        if (stop.stop_requested()) {
            co_return;
        }
    }
    // No result leaves the cover empty, and improved() then stays as the catalogue answer alone
    // decides.
    musicArtURL_ = found ? found->artworkURL : QString();
    emit displayChanged();
    // Comes last because it may replace the very task this code runs in.
    restart();
}

// Makes up to three attempts: the cached answer, a look-up with title and channel, and after the
// delay one by title alone. Each answer must pass the match test before it is accepted.
QCoro::Task<> RowArtworkImprovement::improveYouTube(Track track, RowArtworkLookup& lookup, Clock& clock,
                                                   std::stop_token stop)
{
    if (didRequest_ || track.title.trimmed().isEmpty()) {
        co_return;
    }
    didRequest_ = true;
    const QString video = TrackRowPolicy::rowVideoID(track);
    // The video id goes into the key only when there is one; an empty id is passed as nullopt.
    const QString key = ArtworkService::deterministicImageKey(
        std::nullopt, video.isEmpty() ? std::nullopt : std::optional<QString>(video), track.title, track.artist,
        std::nullopt);
    const std::optional<ArtworkResult> cached = lookup.cachedResult(track.title, channelOf(track.artist), key);
    if (cached && TrackRowPolicy::isLikelyAppleMatch(track, *cached)) {
        accept(*cached);
        co_return;
    }
    // The last argument is true only when a cached answer exists, and reaching this line means the
    // match test refused it.
    const std::optional<ArtworkResult> result =
        co_await lookup.resolve(track.title, channelOf(track.artist), key, true, cached.has_value());
    if (stop.stop_requested()) {
        co_return;
    }
    if (result && TrackRowPolicy::isLikelyAppleMatch(track, *result)) {
        accept(*result);
        co_return;
    }
    retryCount_ = 1;
    co_await clock.sleep(retryDelay, stop);
    if (stop.stop_requested()) {
        co_return; // a late answer would land on whatever the row shows by then
    }
    // The channel is left out this time, as a channel name that is not the artist can spoil the
    // search.
    const std::optional<ArtworkResult> retry = co_await lookup.resolve(track.title, std::nullopt, key, true, true);
    if (stop.stop_requested()) {
        co_return;
    }
    if (retry && TrackRowPolicy::isLikelyAppleMatch(track, *retry)) {
        accept(*retry);
    }
}

// Stores the answer before the signal, so listeners that read artURL or displayTitle get the new
// values. Callers return right after, since restart() may replace their task.
void RowArtworkImprovement::accept(const ArtworkResult& result)
{
    resolved_ = result;
    emit displayChanged();
    restart();
}

} // namespace larkspin
