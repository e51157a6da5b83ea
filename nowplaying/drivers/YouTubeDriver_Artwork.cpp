// The catalogue artwork of a YouTube video, for the Apple artwork choice: one
// lookup per artwork identity (again after 20 s when it left no answer),
// applied only while it is the newest and the display still shows its video;
// without a likely match the thumbnail stands, settled.
#include "nowplaying/drivers/YouTubeDriver.h"

#include "core/Normalizer.h"
#include "core/TitleCleaner.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/YouTubeArtworkPolicy.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "nowplaying/drivers/YouTubeDriver_Private.h"

namespace larkspin {

using namespace YouTubeDriverDetail;

// Takes the stop source out of its member before stopping it, so that code resumed by the stop
// finds no lookup registered. The lookup looks at the stop when a catalogue call returns; the
// token is not handed to the call itself.
void YouTubeDriver::cancelArtworkLookup()
{
    if (const std::shared_ptr<std::stop_source> stop = std::exchange(artworkStop_, nullptr)) {
        stop->request_stop();
    }
}

void YouTubeDriver::updateArtworkIfNeeded(const QString& title, const QString& artist, const QString& url,
                                          const QString& videoID, const QString& trackKey, const QString& identity)
{
    const QString cleaned = TitleCleaner::clean(title);
    if (cleaned.isEmpty() || !YouTubeArtworkPolicy::shouldRunLookup(cleaned) || trackKey.trimmed().isEmpty()
        || identity.trimmed().isEmpty()) {
        return;
    }
    if (!hooks_.resolveArtwork) {
        // No catalogue to ask: the thumbnail is the answer.
        lastArtworkResolvedIdentity_ = identity;
        return;
    }
    const qint64 now = host().clock().nowMs();
    // A settled identity is not asked again; one whose lookup left no answer waits 20 s. After an
    // attempt at 100'000, a call at 119'999 returns here and one at 120'000 starts a new lookup.
    if (identity == lastArtworkResolvedIdentity_
        || (identity == lastArtworkAttemptKey_ && now - lastArtworkAttemptAtMs_ < 20'000)) {
        return;
    }
    // Noted before the lookup starts, so that further calls for this identity meet the wait above
    // while it still runs.
    lastArtworkAttemptKey_ = identity;
    lastArtworkAttemptAtMs_ = now;
    cancelArtworkLookup();
    // A second guard beside the stop: the lookup compares this number with the newest one before
    // it touches the display, also when a cached result spared it the catalogue calls.
    const quint64 token = ++artworkToken_;
    QString video = videoID.trimmed().toLower();
    if (video.isEmpty()) {
        video = Normalizer::extractVideoID(url).value_or(QString());
    }
    auto stop = std::make_shared<std::stop_source>();
    artworkStop_ = stop;
    // The coroutine takes its arguments by value, so they live in its own frame and not in this
    // call's references.
    host().run([=, this](std::stop_token alive) {
        return artworkLookup(title, artist, identity, trackKey.trimmed(), video, token, stop->get_token());
    });
}

// Either the video or the track key is enough. An empty value on the requested side matches
// nothing, so a lookup without a video ID rests on its track key alone.
bool YouTubeDriver::showsRequestedVideo(const QString& videoID, const QString& trackKey) const
{
    const PlayerState& shown = host().displayState();
    const QString shownVideo = Normalizer::extractVideoID(shown.url).value_or(QString()).trimmed().toLower();
    return (!shownVideo.isEmpty() && shownVideo == videoID)
        || (!trackKey.isEmpty() && trackKey == shown.refreshURL.trimmed());
}

QCoro::Task<void> YouTubeDriver::artworkLookup(QString title, QString artist, QString identity, QString trackKey,
                                               QString videoID, quint64 token, std::stop_token cancelled)
{
    // The run's own token stops with the coordinator; `cancelled` also when a
    // newer lookup or another video takes over, and on destruction.
    const std::optional<QString> channel = artist.isEmpty() ? std::nullopt : std::optional(artist);
    std::optional<ArtworkResult> outcome;
    const std::optional<ArtworkResult> cached =
        hooks_.cachedArtwork ? hooks_.cachedArtwork(title, channel, identity) : std::nullopt;
    if (YouTubeArtworkPolicy::accepts(title, artist, cached)) {
        outcome = cached;
    } else {
        // Reached when the cache had nothing or its result was not accepted; the last argument is
        // true in the second case.
        std::optional<ArtworkResult> found = co_await hooks_.resolveArtwork(title, channel, identity, cached.has_value());
        if (cancelled.stop_requested()) {
            co_return;
        }
        if (YouTubeArtworkPolicy::accepts(title, artist, found)) {
            outcome = found;
        } else {
            // Second try without the channel, which need not be the artist's name. Only the query
            // is widened: the result is still measured against the artist passed in.
            found = co_await hooks_.resolveArtwork(title, std::nullopt, identity, true);
            if (cancelled.stop_requested()) {
                co_return;
            }
            if (YouTubeArtworkPolicy::accepts(title, artist, found)) {
                outcome = found;
            }
        }
    }
    const QString detail = outcome ? QStringLiteral("match %1 - %2").arg(outcome->artist, outcome->title)
                                   : QStringLiteral("no confident match");
    host().log(QStringLiteral("youtube artwork: apple lookup title=\"%1\" artist=\"%2\" result=%3")
                   .arg(title, artist, detail),
               QStringLiteral("artwork"));
    // Checked after the log line, so the log also holds lookups whose result is not shown.
    if (!host().isSelected() || token != artworkToken_) {
        co_return;
    }
    if (!showsRequestedVideo(videoID, trackKey)) {
        // The video changed meanwhile: when it comes back it is looked up
        // again at once.
        if (lastArtworkAttemptKey_ == identity) {
            lastArtworkAttemptKey_.reset();
            lastArtworkAttemptAtMs_ = 0;
        }
        co_return;
    }
    // Copied after the waits, so that changes made to the display meanwhile are kept and only the
    // artwork fields are replaced.
    PlayerState shown = host().displayState();
    if (outcome) {
        shown.artURL = outcome->artworkURL;
        shown.appleURL = outcome->appleURL;
        if (!trackKey.isEmpty()) {
            shown.refreshURL = trackKey;
        }
        lastArtworkKey_ = trackKey;
    } else {
        // Read from the shown address and not from the lookup's lowercased ID: YouTube's IDs are
        // case sensitive.
        const QString video = Normalizer::extractVideoID(shown.url).value_or(QString()).trimmed();
        const std::optional<QString> thumbnail =
            YouTubeURLPolicy::youtubeThumbnailURL(QStringLiteral("https://www.youtube.com/watch?v=") + video);
        // Leaves the identity unsettled, so it may be looked up again once the 20 s are over.
        if (video.isEmpty() || !thumbnail) {
            co_return;
        }
        shown.artURL = *thumbnail;
        shown.appleURL.clear();
    }
    shown.metaLoading = false;
    // Set for a match and for the thumbnail alike: both are final answers for this identity.
    lastArtworkResolvedIdentity_ = identity;
    host().show(shown);
    saveCache(shown);
}

} // namespace larkspin
