/*
 * Reads what Spotify, Subsonic and the local files player are doing and turns it into display
 * updates. Each poll checks that its source is still selected, builds a PlayerState, and passes it
 * to scheduleDisplayUpdate unless its signature matches lastSignature_, which the three sources
 * share. Polls start from pollSource, from state-change notifications and from the follow-up
 * coroutines that run after a command. A Spotify poll is a coroutine because it waits for a read
 * to finish; the two in-app players are read on the spot.
 */
#include "nowplaying/NowPlayingService.h"

#include "core/AppNotifications.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesPlayback.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "sources/subsonic/SubsonicPlayback.h"

#include <cmath>
#include <coroutine>
#include <memory>

namespace larkspin {

namespace {

// Awaits one read of the Spotify controller, which reports the end of its read
// through a callback that may also run before the call returns.
class SpotifyReadAwaiter {
public:
    SpotifyReadAwaiter(SpotifyAppControl& app, int maxAgeMs) : app_(app), maxAgeMs_(maxAgeMs) {}

    bool await_ready() const noexcept { return false; }
    // Returning true leaves the coroutine suspended until the callback resumes it; returning false
    // lets it continue at once. The flags are plain bools, so the callback has to arrive on the
    // thread that awaits.
    bool await_suspend(std::coroutine_handle<> handle)
    {
        // Held by the callback as well as by this call, so a late or repeated callback still finds
        // valid flags after the awaiter itself is gone.
        auto shared = std::make_shared<Shared>();
        shared->handle = handle;
        auto done = [shared] {
            if (shared->done) {
                return;
            }
            shared->done = true;
            // During the call only the done flag is set. Resuming here could destroy the
            // coroutine's frame, and this awaiter with it, while await_suspend is still running.
            if (!shared->inside) {
                shared->handle.resume();
            }
        };
        // A negative age asks for a fresh read whatever the age of the last one; zero or more is
        // passed on as the age limit in milliseconds.
        if (maxAgeMs_ < 0) {
            app_.refresh(done);
        } else {
            app_.refreshIfStale(maxAgeMs_, done);
        }
        // From here on a callback has to resume the coroutine itself, as the return value below
        // can no longer report it.
        shared->inside = false;
        // Finished during the call: carry on without suspending.
        return !shared->done;
    }
    void await_resume() const noexcept {}

private:
    struct Shared {
        std::coroutine_handle<> handle;
        bool inside = true;
        bool done = false;
    };
    SpotifyAppControl& app_;
    int maxAgeMs_;
};

// Rounds to a whole number so that tiny differences do not alter a signature; NaN and infinity
// become 0, for which llround has no defined result.
QString number(double value)
{
    return QString::number(std::isfinite(value) ? std::llround(value) : 0LL);
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

QCoro::Task<void> NowPlayingService::refreshSpotify(int maxAgeMs)
{
    co_await SpotifyReadAwaiter(spotifyApp_, maxAgeMs);
}

// The Spotify poll is detached, so this may return before its reading is in; the Subsonic and
// local files polls have finished by then.
void NowPlayingService::pollSource(PlaybackSource source)
{
    switch (source) {
    case PlaybackSource::spotify:
        detach([this](std::stop_token) { return pollSpotifyState(); });
        break;
    case PlaybackSource::subsonic:
        pollSubsonicState();
        break;
    case PlaybackSource::localFiles:
        pollLocalFilesState();
        break;
    case PlaybackSource::music:
        pollMusicState();
        break;
    case PlaybackSource::youtube:
        pollYouTubeState();
        break;
    }
}

void NowPlayingService::pollMusicState()
{
    // Waits for the Music controller.
}

void NowPlayingService::pollYouTubeState()
{
    // Waits for the YouTube bridge.
}

// ---- Spotify ----

PlayerState NowPlayingService::spotifyPlayerState() const
{
    // Ends in one of three ways: the track as read, a paused "Playing on Spotify" line when the
    // app runs but its read failed without a reading, or the idle placeholder.
    const std::optional<SpotifyAppNowPlaying> reading = spotifyApp_.nowPlaying();
    const bool running = spotifyApp_.isRunning();
    PlayerState idle = PlayerState::placeholder();
    idle.artPath = QLatin1String(artworkClearMarker);
    idle.updated = nowMs();
    idle.metaLoading = false;

    if (running && reading && reading->state != QLatin1String("stopped")) {
        const bool readingPlays = reading->state == QLatin1String("playing");
        QString title = reading->title.trimmed();
        // A blank title counts as idle unless the reading says "playing": paused with no title
        // gives the placeholder, playing with no title gets the generic title below.
        if (title.isEmpty() && !readingPlays) {
            return idle;
        }
        if (title.isEmpty()) {
            title = QStringLiteral("Playing on Spotify");
        }
        PlayerState state;
        state.track = title;
        state.artist = reading->artist;
        state.album = reading->album;
        // A failed read never leaves a stale "playing" on screen.
        state.state = readingPlays && !spotifyApp_.lastReadFailed() ? QStringLiteral("playing")
                                                                     : QStringLiteral("paused");
        state.artURL = reading->artworkURL;
        state.artPath = reading->artworkURL.isEmpty() ? QString(QLatin1String(artworkClearMarker)) : QString();
        state.url = reading->trackURI;
        state.position = reading->position;
        state.duration = reading->duration;
        state.updated = nowMs();
        state.userVisible = true;
        return state.withFiniteTimes();
    }
    // Reached without a reading, so there is no track to name; the state is paused because nothing
    // confirms that anything plays.
    if (running && !reading && spotifyApp_.lastReadFailed()) {
        PlayerState state = idle;
        state.track = QStringLiteral("Playing on Spotify");
        state.state = QStringLiteral("paused");
        return state;
    }
    return idle;
}

QString NowPlayingService::spotifySignature(const PlayerState& s, bool running)
{
    // The position counts in steps of five seconds, so steady playback still gets through now and
    // then: 11 s and 12 s both give 2, while 13 s gives 3.
    return QStringList{QStringLiteral("spotify"), s.state, s.track, s.artist, s.url, s.artPath, s.artURL,
                       number(s.duration), number(s.position / 5.0), flag(running)}
        .join(QLatin1Char('|'));
}

QCoro::Task<void> NowPlayingService::pollSpotifyState()
{
    if (playbackSource_ != PlaybackSource::spotify) {
        co_return;
    }
    // Tracks whether the coordinator still exists; after the wait it has to be tested before any
    // member is read, playbackSource_ included.
    QPointer<NowPlayingService> self(this);
    co_await refreshSpotify(1200);
    // The read may outlive the coordinator or the user's choice of source.
    if (!self || playbackSource_ != PlaybackSource::spotify) {
        co_return;
    }
    const PlayerState state = spotifyPlayerState();
    // Called ahead of the signature check, so the observer also hears of readings that do not
    // change the display.
    if (spotifyPlaybackObserver_) {
        spotifyPlaybackObserver_(state.url, state.position, state.duration,
                                 state.state == QLatin1String("playing"));
    }
    const QString signature = spotifySignature(state, spotifyApp_.isRunning());
    // An unchanged reading is dropped only if the shown pending flag agrees with it; otherwise it
    // goes through again to correct the display.
    if (lastSignature_ == signature && state.pending == displayState_.pending) {
        co_return;
    }
    lastSignature_ = signature;
    logPoll(QStringLiteral("spotify: ") + state.state + QLatin1Char(' ') + state.track + QStringLiteral(" — ")
            + state.artist);
    scheduleDisplayUpdate(state, false, playbackSource_);
}

// The first matching reason wins, so the order matters: a blocked or closed Spotify may also leave
// the display blank, and the more telling reason must come before "Nothing playing".
std::optional<NowPlayingService::StatusLines> NowPlayingService::spotifyStatusLines() const
{
    if (playbackSource_ != PlaybackSource::spotify) {
        return std::nullopt;
    }
    if (!settings_.spotifyEnabled()) {
        return StatusLines{QStringLiteral("Spotify support is off"), QStringLiteral("Turn it on in Settings")};
    }
    if (spotifyApp_.automationDenied()) {
        return StatusLines{QStringLiteral("Larkspin can't control Spotify"),
                           QStringLiteral("Allow in Privacy, Automation")};
    }
    if (!spotifyApp_.isRunning()) {
        return StatusLines{QStringLiteral("Spotify isn't running"), QStringLiteral("Open the Spotify app")};
    }
    if (blank(displayState_.track) && displayState_.state != QLatin1String("playing")) {
        return StatusLines{QStringLiteral("Nothing playing on Spotify"), QStringLiteral("Choose a song in Spotify")};
    }
    return std::nullopt;
}

// ---- Subsonic and local files ----

QString NowPlayingService::subsonicSignature(const PlayerState& s)
{
    // Position and duration are left out, so playback moving on does not count as a change; a new
    // track, state word, address or loading flag does.
    return QStringList{QStringLiteral("subsonic"), s.state, s.track, s.artist, s.album, s.url, s.artURL,
                       s.refreshURL, flag(s.pending), flag(s.metaLoading)}
        .join(QLatin1Char('|'));
}

QString NowPlayingService::localFilesSignature(const PlayerState& s)
{
    // Compares artPath where Subsonic compares artURL, and has no loading flag; position and
    // duration are left out here too.
    return QStringList{QStringLiteral("localfiles"), s.state, s.track, s.artist, s.album, s.url, s.artPath,
                       s.refreshURL, flag(s.pending)}
        .join(QLatin1Char('|'));
}

namespace {

// An untitled reading of an in-app player borrows the last titled track of
// its source; its state word, position and flags stay as read.
enum class CachedArt { webAddress, localPath };

// The caller has found the title blank, so title, artist and album are replaced together, which
// keeps them from mixing two tracks. The other fields only fill gaps: a duration of 0 takes the
// cached 215, but one of 180 stays.
void borrowFromCache(PlayerState& state, const PlayerState& cache, CachedArt art)
{
    state.track = cache.track;
    state.artist = cache.artist;
    state.album = cache.album;
    // Both artwork addresses are taken together so that they belong to the same track.
    if (art == CachedArt::webAddress && blank(state.artURL)) {
        state.artURL = cache.artURL;
        state.appleURL = cache.appleURL;
    }
    if (art == CachedArt::localPath && blank(state.artPath)) {
        state.artPath = cache.artPath;
    }
    if (blank(state.url)) {
        state.url = cache.url;
    }
    if (blank(state.refreshURL)) {
        state.refreshURL = cache.refreshURL;
    }
    if (state.duration <= 0) {
        state.duration = cache.duration;
    }
}

} // namespace

void NowPlayingService::pollSubsonicState()
{
    if (playbackSource_ != PlaybackSource::subsonic) {
        return;
    }
    PlayerState state = subsonic_.snapshotPlayerState().withFiniteTimes();
    // A titled reading is saved as the cache before anything is compared; an untitled one borrows
    // from that cache and is not saved itself.
    if (!blank(state.track)) {
        saveSubsonicCache(state);
    } else if (subsonicCache_) {
        borrowFromCache(state, *subsonicCache_, CachedArt::webAddress);
    }
    const QString signature = subsonicSignature(state);
    // The display can still show a loading state although the signature matches the last one; this
    // lets the reading through so that the loading state ends.
    const bool metaLoadingCleared = displayState_.metaLoading && !state.metaLoading;
    if (lastSignature_ == signature && state.pending == displayState_.pending && !metaLoadingCleared) {
        return;
    }
    lastSignature_ = signature;
    logPoll(QStringLiteral("subsonic: ") + state.state + QLatin1Char(' ') + state.track + QStringLiteral(" — ")
            + state.artist);
    scheduleDisplayUpdate(state, false, playbackSource_);
}

void NowPlayingService::pollLocalFilesState()
{
    if (playbackSource_ != PlaybackSource::localFiles) {
        return;
    }
    PlayerState state = localFiles_.snapshotPlayerState().withFiniteTimes();
    // Works like the Subsonic poll, except that it borrows a local artwork path and does not look
    // at the loading flag.
    if (!blank(state.track)) {
        saveLocalFilesCache(state);
    } else if (localFilesCache_) {
        borrowFromCache(state, *localFilesCache_, CachedArt::localPath);
    }
    const QString signature = localFilesSignature(state);
    if (lastSignature_ == signature && state.pending == displayState_.pending) {
        return;
    }
    lastSignature_ = signature;
    logPoll(QStringLiteral("localfiles: ") + state.state + QLatin1Char(' ') + state.track + QStringLiteral(" — ")
            + state.artist);
    scheduleDisplayUpdate(state, false, playbackSource_);
}

// ---- push reactions ----

void NowPlayingService::onSpotifyStateChanged()
{
    // Runs whichever source is selected; only the poll below is limited to Spotify.
    showSpotifyFirstDetectionHintIfNeeded();
    if (playbackSource_ == PlaybackSource::spotify) {
        detach([this](std::stop_token) { return pollSpotifyState(); });
    }
}

namespace {

QString reasonText(const QVariantMap& userInfo, const QString& fallback)
{
    // A missing key or a value that is not a string yields the fallback.
    const QVariant value = userInfo.value(QLatin1String(AppNotifications::reasonKey));
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

} // namespace

void NowPlayingService::onLocalFilesStateChanged(const QVariantMap& userInfo)
{
    if (playbackSource_ != PlaybackSource::localFiles) {
        return;
    }
    log(QStringLiteral("localfiles push update reason=") + reasonText(userInfo, QString()),
        QStringLiteral("localfiles"));
    // The poll runs later and checks the source again, since the user may have switched in the
    // meantime.
    hop([this] { pollLocalFilesState(); });
}

void NowPlayingService::onSubsonicStateChanged(const QVariantMap& userInfo)
{
    if (playbackSource_ != PlaybackSource::subsonic) {
        return;
    }
    log(QStringLiteral("subsonic push update reason=") + reasonText(userInfo, QStringLiteral("unknown")),
        QStringLiteral("subsonic"));
    hop([this] { pollSubsonicState(); });
}

// ---- follow-up polls after a command ----

void NowPlayingService::startSpotifyFollowUpPolls(Clock::Duration first, Clock::Duration second)
{
    detach([this, first, second](std::stop_token token) { return spotifyFollowUpPolls(token, first, second); });
}

// The second delay starts when the first poll has finished: with 300 and 900 ms, the second poll
// begins 1200 ms after the start plus the time the first one took. The token is checked after each
// wait because the coordinator may be gone by then.
QCoro::Task<void> NowPlayingService::spotifyFollowUpPolls(std::stop_token token, Clock::Duration first,
                                                          Clock::Duration second)
{
    co_await clock_.sleep(first, token);
    if (token.stop_requested()) {
        co_return;
    }
    co_await pollSpotifyState();
    if (token.stop_requested()) {
        co_return;
    }
    co_await clock_.sleep(second, token);
    if (token.stop_requested()) {
        co_return;
    }
    co_await pollSpotifyState();
}

void NowPlayingService::startStoreFollowUpPolls(PlaybackSource source)
{
    detach([this, source](std::stop_token token) { return storeFollowUpPolls(token, source); });
}

QCoro::Task<void> NowPlayingService::storeFollowUpPolls(std::stop_token token, PlaybackSource source)
{
    // A hop first: the command's own display change lands before the poll.
    co_await clock_.sleep(Clock::Duration(0), token);
    if (token.stop_requested()) {
        co_return;
    }
    // Any source other than subsonic polls the local files, so callers should pass one of these
    // two. Either poll does nothing if its source is no longer selected.
    source == PlaybackSource::subsonic ? pollSubsonicState() : pollLocalFilesState();
    // The second poll catches a player that settles a little after the command; an unchanged
    // reading ends at the signature check.
    co_await clock_.sleep(Clock::Duration(220), token);
    if (token.stop_requested()) {
        co_return;
    }
    source == PlaybackSource::subsonic ? pollSubsonicState() : pollLocalFilesState();
}

QCoro::Task<void> NowPlayingService::spotifyRefreshThenPoll(std::stop_token token)
{
    QPointer<NowPlayingService> self(this);
    // The negative age forces a new read, so the poll after it does not rest on a reading from
    // before this call.
    co_await refreshSpotify(-1);
    if (!self || token.stop_requested()) {
        co_return;
    }
    co_await pollSpotifyState();
}

} // namespace larkspin
