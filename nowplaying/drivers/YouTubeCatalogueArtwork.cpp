/*
 * Swaps a video's thumbnail for catalogue artwork once a cached or looked-up result passes the
 * artwork policy. One call answers straight from the cache, another starts a lookup coroutine that
 * tries the cache, then the catalogue with the channel, then the title alone. A late answer has to
 * get past the stop source, the token and a comparison with the video on display before it is
 * shown and kept. The remembered keys tell settled artwork from a mere attempt, so repeated calls
 * for one identity start no second lookup.
 */
#include "nowplaying/drivers/YouTubeCatalogueArtwork.h"

#include "core/Normalizer.h"
#include "titles/TitleCleaner.h"
#include "nowplaying/DriverDisplay.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/YouTubeArtworkPolicy.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "nowplaying/drivers/YouTubeConnection.h"

namespace larkspin {

YouTubeCatalogueArtwork::YouTubeCatalogueArtwork(YouTubeConnection& connection, Hooks hooks,
                                                 std::function<void(const PlayerState&)> keep)
    : c_(connection)
    , hooks_(std::move(hooks))
    , keep_(std::move(keep))
{
}

YouTubeCatalogueArtwork::~YouTubeCatalogueArtwork()
{
    cancel();
}

void YouTubeCatalogueArtwork::cancel()
{
    // request_stop runs stop callbacks synchronously, so stop_ is emptied first and code woken by
    // the call finds no lookup registered.
    if (const std::shared_ptr<std::stop_source> stop = std::exchange(stop_, nullptr)) {
        stop->request_stop();
    }
}

// The attempt is forgotten together with the settled keys, so the next video is not held back by
// the 20 s pause, and a lookup still running for the old one is stopped.
void YouTubeCatalogueArtwork::forget()
{
    lastKey_.reset();
    lastResolvedIdentity_.reset();
    lastAttemptKey_.reset();
    lastAttemptAtMs_ = 0;
    cancel();
}

void YouTubeCatalogueArtwork::sourceChanged(bool apple)
{
    lastAttemptKey_.reset();
    lastAttemptAtMs_ = 0;
    // With another source the settled keys stay and only the pause after an attempt is lifted.
    if (apple) {
        lastKey_.reset();
        lastResolvedIdentity_.reset();
    }
}

std::optional<ArtworkResult> YouTubeCatalogueArtwork::acceptedFromCache(const QString& title, const QString& artist,
                                                                        const QString& trackKey,
                                                                        const QString& identity)
{
    const std::optional<ArtworkResult> cached = hooks_.cachedArtwork
        ? hooks_.cachedArtwork(title, artist.isEmpty() ? std::nullopt : std::optional(artist), identity)
        : std::nullopt;
    if (!YouTubeArtworkPolicy::accepts(title, artist, cached)) {
        return std::nullopt;
    }
    // Recording the identity makes updateIfNeeded return early for this track; a refused answer
    // records nothing and leaves the lookup open.
    lastKey_ = trackKey;
    lastResolvedIdentity_ = identity;
    return cached;
}

bool YouTubeCatalogueArtwork::settled(const QString& trackKey, const QString& identity) const
{
    return lastKey_.value_or(QString()).trimmed() == trackKey || lastResolvedIdentity_ == identity;
}

void YouTubeCatalogueArtwork::updateIfNeeded(const QString& title, const QString& artist, const QString& url,
                                             const QString& videoID, const QString& trackKey, const QString& identity)
{
    const QString cleaned = TitleCleaner::clean(title);
    if (cleaned.isEmpty() || !YouTubeArtworkPolicy::shouldRunLookup(cleaned) || trackKey.trimmed().isEmpty()
        || identity.trimmed().isEmpty()) {
        return;
    }
    if (!hooks_.resolveArtwork) {
        // No catalogue to ask: the thumbnail is the answer.
        lastResolvedIdentity_ = identity;
        return;
    }
    const qint64 now = c_.clock().nowMs();
    // An attempt made at 100000 ms blocks the same identity through 119999 ms and lets it run
    // again at 120000. A different identity is not held back.
    if (identity == lastResolvedIdentity_ || (identity == lastAttemptKey_ && now - lastAttemptAtMs_ < 20'000)) {
        return;
    }
    // Noted before the lookup starts, so calls that arrive while it is still running are turned
    // away as well.
    lastAttemptKey_ = identity;
    lastAttemptAtMs_ = now;
    cancel();
    const quint64 token = ++token_;
    QString video = videoID.trimmed().toLower();
    if (video.isEmpty()) {
        video = Normalizer::extractVideoID(url).value_or(QString());
    }
    auto stop = std::make_shared<std::stop_source>();
    stop_ = stop;
    // lookup takes its arguments by value, so the coroutine owns its copies and does not depend on
    // this lambda's captures while it is suspended.
    c_.host().run([=, this](std::stop_token) {
        return lookup(title, artist, identity, trackKey.trimmed(), video, token, stop->get_token());
    });
}

bool YouTubeCatalogueArtwork::showsRequestedVideo(const QString& videoID, const QString& trackKey) const
{
    const PlayerState& shown = c_.host().displayState();
    const QString shownVideo = Normalizer::extractVideoID(shown.url).value_or(QString()).trimmed().toLower();
    // Either the video id or the track key is enough. Empty values are excluded, because two
    // unknown ids would otherwise count as the same video.
    return (!shownVideo.isEmpty() && shownVideo == videoID)
        || (!trackKey.isEmpty() && trackKey == shown.refreshURL.trimmed());
}

QCoro::Task<void> YouTubeCatalogueArtwork::lookup(QString title, QString artist, QString identity, QString trackKey,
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
        // A cached answer that was just refused sets the bypass flag, so the lookup does not hand
        // the same one back.
        std::optional<ArtworkResult> found =
            co_await hooks_.resolveArtwork(title, channel, identity, cached.has_value());
        // Checked before any member is used: the destructor requests this stop too, so the object
        // may be gone after the await.
        if (cancelled.stop_requested()) {
            co_return;
        }
        if (YouTubeArtworkPolicy::accepts(title, artist, found)) {
            outcome = found;
        } else {
            // The second question drops the channel to widen the search, but the result is still
            // judged against the artist.
            found = co_await hooks_.resolveArtwork(title, std::nullopt, identity, true);
            if (cancelled.stop_requested()) {
                co_return;
            }
            if (YouTubeArtworkPolicy::accepts(title, artist, found)) {
                outcome = found;
            }
        }
    }
    DriverHost& host = c_.host();
    const QString detail = outcome ? QStringLiteral("match %1 - %2").arg(outcome->artist, outcome->title)
                                   : QStringLiteral("no confident match");
    host.log(
        QStringLiteral("youtube artwork: apple lookup title=\"%1\" artist=\"%2\" result=%3").arg(title, artist, detail),
        QStringLiteral("artwork"));
    // The token catches a lookup that was overtaken by a newer one.
    if (!host.isSelected() || token != token_) {
        co_return;
    }
    if (!showsRequestedVideo(videoID, trackKey)) {
        // The video changed meanwhile: when it comes back it is looked up
        // again at once.
        if (lastAttemptKey_ == identity) {
            lastAttemptKey_.reset();
            lastAttemptAtMs_ = 0;
        }
        co_return;
    }
    PlayerState shown = host.displayState();
    if (outcome) {
        shown.artURL = outcome->artworkURL;
        shown.appleURL = outcome->appleURL;
        // The track key is written to the shown state, where showsRequestedVideo compares it
        // later.
        if (!trackKey.isEmpty()) {
            shown.refreshURL = trackKey;
        }
        lastKey_ = trackKey;
    } else {
        const QString video = Normalizer::extractVideoID(shown.url).value_or(QString()).trimmed();
        const std::optional<QString> thumbnail =
            YouTubeURLPolicy::youtubeThumbnailURL(QStringLiteral("https://www.youtube.com/watch?v=") + video);
        // Without a thumbnail nothing is settled, so the same identity may be tried again after
        // the 20 s pause.
        if (video.isEmpty() || !thumbnail) {
            co_return;
        }
        shown.artURL = *thumbnail;
        shown.appleURL.clear();
    }
    shown.metaLoading = false;
    // Both outcomes settle the identity, but lastKey_ is set only by a real match.
    lastResolvedIdentity_ = identity;
    c_.display().show(shown);
    keep_(shown);
}

} // namespace larkspin
