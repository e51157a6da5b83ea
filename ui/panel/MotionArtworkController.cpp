/*
 * Shows the looping video for the current song by turning each update() into at most one
 * background lookup. update() first asks the policy for a reason to skip, then compares the song's
 * key with currentKey_, and only a new key starts resolveAndShow() in resolveTask_. resolve()
 * picks the route by the source's profile, and its answer ends up in activeURL_ and
 * attributionURL_, announced by changed(). A new song, a skip or clear() cancels the running
 * lookup before the video is dropped.
 */
#include "ui/panel/MotionArtworkController.h"

#include "core/UserDefaults.h"
#include "platform/LowPowerMode.h"
#include "platform/MotionArtworkCatalogue.h"
#include "sources/profile/SourceProfile.h"
#include "ui/panel/MotionArtworkPolicy.h"

namespace larkspin {

namespace MotionPolicy = MotionArtworkPolicy;

namespace {

// A catalogue answer without an address is no video.
QString videoAddress(const AlbumMotionVideo& video)
{
    return video.videoURL.isValid() ? video.videoURL.toString(QUrl::FullyEncoded) : QString();
}

} // namespace

MotionArtworkController::MotionArtworkController(Services services, QObject* parent)
    : MotionArtwork(parent), s_(std::move(services))
{
    enabled_ = s_.defaults.boolValue(QLatin1String(enabledKey), false);
}

MotionArtworkController::~MotionArtworkController() = default;

void MotionArtworkController::setEnabled(bool enabled)
{
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    s_.defaults.setBool(QLatin1String(enabledKey), enabled);
    s_.defaults.sync();
    if (!enabled) {
        // Cancelled first, so a lookup still running cannot bring the video back. dropVideo() is
        // used instead of clear() because changed() is emitted below in either case and would
        // otherwise fire twice.
        resolveTask_.cancel();
        dropVideo();
    }
    emit changed();
}

void MotionArtworkController::update(PlaybackSource source, PlayerLayout layout, const QString& track,
                                     const QString& artist, const QString& album, const QString& trackKey)
{
    // An unset reduceMotion function counts as motion being allowed.
    const std::optional<QString> skip = MotionPolicy::skipReason({
        .enabled = enabled_,
        .layout = layout,
        .source = source,
        .reduceMotion = s_.reduceMotion && s_.reduceMotion(),
        .lowPower = s_.lowPower.isOn(),
    });
    if (skip) {
        logSkip(*skip);
        // Forgetting the key lets the same song be looked up once the reason to skip is gone;
        // otherwise the comparison below would return early.
        currentKey_.clear();
        clear();
        return;
    }
    const QString key = MotionPolicy::key(source, trackKey, track, artist, album);
    if (key == currentKey_) {
        return;
    }
    clear();
    // Set before the task starts, because resolveAndShow() shows its answer only if its own key
    // equals this one.
    currentKey_ = key;
    // The lambda is not a coroutine itself: resolveAndShow() takes the request and key by value,
    // so they live in its frame across the waits.
    resolveTask_.replace([this, request = Request{source, track, artist, album}, key](std::stop_token stop) {
        return resolveAndShow(request, key, stop);
    });
}

void MotionArtworkController::clear()
{
    resolveTask_.cancel();
    if (dropVideo()) {
        emit changed();
    }
}

bool MotionArtworkController::dropVideo()
{
    // Read before the clearing, so that clear() emits changed() only when there was something to
    // take away.
    const bool shown = !activeURL_.isEmpty() || !attributionURL_.isEmpty();
    activeURL_.clear();
    attributionURL_.clear();
    return shown;
}

// The task may outlive the song it was started for: after every wait it
// checks its stop token before it touches this controller, and shows its
// answer only while its key is still the current one.
QCoro::Task<> MotionArtworkController::resolveAndShow(Request request, QString key, std::stop_token stop)
{
    const std::optional<Found> found = co_await resolve(std::move(request), stop);
    if (stop.stop_requested() || key != currentKey_ || !found) {
        co_return;
    }
    activeURL_ = found->videoURL;
    attributionURL_ = found->link;
    emit changed();
}

QCoro::Task<std::optional<MotionArtworkController::Found>> MotionArtworkController::resolve(Request request,
                                                                                          std::stop_token stop)
{
    const MotionArtworkLookup lookup = profileOf(request.source).motionArtwork;
    if (lookup == MotionArtworkLookup::matchedSong) {
        co_return co_await resolveYouTube(std::move(request), stop);
    }
    if (lookup != MotionArtworkLookup::ownAlbum) {
        co_return std::nullopt;
    }
    // The album is passed on trimmed; the artist is only tested for being blank and goes out as
    // received.
    const QString album = request.album.trimmed();
    if (album.isEmpty() || request.artist.trimmed().isEmpty()) {
        co_return std::nullopt;
    }
    const std::optional<AlbumMotionVideo> video =
        co_await s_.catalogue.fetchMotionArtwork(album, request.artist, true);
    if (stop.stop_requested() || !video || videoAddress(*video).isEmpty()) {
        co_return std::nullopt;
    }
    co_return Found{videoAddress(*video), video->appleURL};
}

QCoro::Task<std::optional<MotionArtworkController::Found>> MotionArtworkController::resolveYouTube(
    Request request, std::stop_token stop)
{
    if (!s_.itunes) {
        co_return std::nullopt;
    }
    // An empty artist becomes none, so the matcher searches by title alone.
    const std::optional<ScoredItunesMatch> scored = co_await s_.itunes(
        request.track, request.artist.isEmpty() ? std::nullopt : std::optional(request.artist), stop);
    // Checked before the log calls below, since log() reads this object's services.
    if (stop.stop_requested()) {
        co_return std::nullopt;
    }
    if (!scored) {
        log(MotionPolicy::noMatchLine(request.track));
        co_return std::nullopt;
    }
    if (!MotionPolicy::confident(scored->score)) {
        log(MotionPolicy::lowConfidenceLine(scored->score, request.track));
        co_return std::nullopt;
    }
    const ItunesMatch& match = scored->match;
    // From here on the match's album and artist replace the request's, which served only to find
    // the match.
    const QString album = match.album.trimmed();
    if (album.isEmpty() || match.artist.isEmpty()) {
        co_return std::nullopt;
    }
    const std::optional<AlbumMotionVideo> video = co_await s_.catalogue.fetchMotionArtwork(album, match.artist, true);
    if (stop.stop_requested() || !video || videoAddress(*video).isEmpty()) {
        co_return std::nullopt;
    }
    // Without a link to credit, the video is not shown even though it was found.
    const std::optional<QString> link = MotionPolicy::attributionLink(video->appleURL, match.appleURL);
    if (!link) {
        co_return std::nullopt;
    }
    co_return Found{videoAddress(*video), *link};
}

void MotionArtworkController::logSkip(const QString& reason)
{
    // update() may run often with the same outcome, so a reason is logged only when it differs
    // from the last one logged.
    if (reason == lastLoggedSkip_) {
        return;
    }
    lastLoggedSkip_ = reason;
    log(MotionPolicy::skipLine(reason));
}

void MotionArtworkController::log(const QString& message) const
{
    if (s_.log) {
        s_.log(message, QStringLiteral("artwork"));
    }
}

} // namespace larkspin
