/*
 * Drives the in-app player and keeps track of whether it is the current Apple source. A start runs
 * prepareToStart, which pauses the Music app, and then didStart, which stores the queue's rows and
 * the start time that snapshot and queueHasEnded later use. Stepping down goes through deactivate,
 * or through yield when the player should fall silent too. Coroutines that log after a wait hold a
 * QPointer, since the engine may be destroyed meanwhile.
 */
#include "sources/music/MusicKitPlaybackEngine.h"

#include "core/async/Clock.h"
#include "logging/LogService.h"
#include "platform/ApplicationMusicPlayer.h"
#include "sources/music/MusicAppControl.h"


namespace larkspin {

namespace {

using Status = ApplicationMusicPlayer::PlaybackStatus;

// Seeking counts as playing and an interruption as paused, so the driver sees three states only.
// Whatever leaves the switch reads as idle.
QString stateText(Status status)
{
    switch (status) {
    case Status::playing:
    case Status::seekingForward:
    case Status::seekingBackward:
        return QStringLiteral("playing");
    case Status::paused:
    case Status::interrupted:
        return QStringLiteral("paused");
    case Status::stopped:
        break;
    }
    return QStringLiteral("idle");
}

QString repeatText(MusicRepeatMode mode)
{
    switch (mode) {
    case MusicRepeatMode::all:
        return QStringLiteral("all");
    case MusicRepeatMode::one:
        return QStringLiteral("one");
    case MusicRepeatMode::off:
        break;
    }
    return QStringLiteral("off");
}

} // namespace

MusicKitPlaybackEngine::MusicKitPlaybackEngine(ApplicationMusicPlayer& player, MusicAppControl& musicApp, Clock& clock,
                                               Log log)
    : player_(player), musicApp_(musicApp), clock_(clock), log_(std::move(log))
{
    // Replacing an empty function once here lets every later log_ call go unchecked; calling an
    // empty std::function throws.
    if (!log_) {
        log_ = [](const QString& message) { LogService::shared().log(message, QStringLiteral("music")); };
    }
}

QString MusicKitPlaybackEngine::currentTitle() const
{
    if (!isActive_) {
        return {};
    }
    const std::optional<ApplicationMusicPlayer::Entry> entry = player_.currentEntry();
    return entry ? entry->title : QString();
}

QCoro::Task<> MusicKitPlaybackEngine::prepareToStart(QString reason)
{
    const QPointer<MusicKitPlaybackEngine> self(this);
    const bool paused = co_await musicApp_.pauseIfPlaying();
    if (self && paused) {
        log_(QStringLiteral("music engine=musickit paused Music.app reason=") + reason);
    }
}

// Also called for a new queue while already active: the rows and the start time are then renewed,
// but no signal is sent and nothing is logged.
void MusicKitPlaybackEngine::didStart(const QString& route, QHash<QString, QString> rowIDBySongID)
{
    // Counted before the move, which leaves the argument's contents unspecified.
    const qsizetype count = rowIDBySongID.size();
    rowIDBySongID_ = std::move(rowIDBySongID);
    // A stop noted for the previous queue would otherwise count towards the end of this one.
    stoppedSince_.reset();
    // Milliseconds become seconds, 12500 giving 12.5. The time passed to queueHasEnded must be in
    // seconds on the same clock.
    activatedAt_ = static_cast<double>(clock_.nowMs()) / 1000.0;
    if (isActive_) {
        return;
    }
    isActive_ = true;
    emit isActiveChanged();
    log_(QStringLiteral("music engine=musickit active route=") + route + QStringLiteral(" queue=")
         + QString::number(count));
}

// Changes only the engine's own state; the player is left as it is. The flag is cleared before the
// signal, so that a slot reading isActive sees the new value.
void MusicKitPlaybackEngine::deactivate(const QString& reason)
{
    if (!isActive_) {
        return;
    }
    isActive_ = false;
    stoppedSince_.reset();
    emit isActiveChanged();
    log_(QStringLiteral("music engine=musicapp reason=") + reason);
}

void MusicKitPlaybackEngine::yield(const QString& reason)
{
    if (!isActive_) {
        return;
    }
    if (player_.playbackStatus() == Status::playing) {
        player_.pause();
        log_(QStringLiteral("music engine=musickit paused reason=") + reason);
    }
    deactivate(reason);
}

// Reads the player whether or not the engine is active, and gives nothing when there is no current
// entry. An entry without a song still yields title, artist, state and position.
std::optional<MusicKitNowPlaying> MusicKitPlaybackEngine::snapshot() const
{
    const std::optional<ApplicationMusicPlayer::Entry> entry = player_.currentEntry();
    if (!entry) {
        return std::nullopt;
    }
    MusicKitNowPlaying out;
    out.state = stateText(player_.playbackStatus());
    QString songID;
    if (entry->song) {
        songID = entry->song->id;
        out.album = entry->song->albumTitle.value_or(QString());
        out.duration = entry->song->duration.value_or(0);
        out.appleURL = appleDeepLink(entry->song->url);
    }
    // The row a song was queued from comes first, so that the key agrees with that row. For a song
    // without one, "i.abc" gives "music:amlib:i.abc" and "123" gives "music:amcat:123".
    QString rowID = rowIDBySongID_.value(songID);
    if (rowID.isEmpty()) {
        // Library songs of the framework are the ones whose identifiers begin "i.".
        rowID = (songID.startsWith(QLatin1String("i.")) ? QStringLiteral("amlib:") : QStringLiteral("amcat:")) + songID;
    }
    out.key = QStringLiteral("music:") + rowID;
    if (entry->artwork) {
        if (const std::optional<QUrl> art = entry->artwork->url(600, 600)) {
            out.artURL = art->toString(QUrl::FullyEncoded);
        }
    }
    // A player that reports no repeat mode is read as off.
    switch (player_.repeatMode().value_or(ApplicationMusicPlayer::RepeatMode::none)) {
    case ApplicationMusicPlayer::RepeatMode::one:
        out.repeatMode = MusicRepeatMode::one;
        break;
    case ApplicationMusicPlayer::RepeatMode::all:
        out.repeatMode = MusicRepeatMode::all;
        break;
    case ApplicationMusicPlayer::RepeatMode::none:
        out.repeatMode = MusicRepeatMode::off;
        break;
    }
    out.title = entry->title;
    out.artist = entry->subtitle.value_or(QString());
    out.position = std::max(0.0, player_.playbackTime());
    return out;
}

// Needs repeated calls, since the first one that finds the player stopped only notes the time.
// Activated at 100, it answers false up to 105; stopped at 106, it notes 106, is false at 107 and
// true at 108. Any other status in between starts the count afresh, so a short stop does not end
// the queue.
bool MusicKitPlaybackEngine::queueHasEnded(double now)
{
    if (!isActive_ || now - activatedAt_ <= 5.0) {
        return false;
    }
    if (player_.playbackStatus() != Status::stopped) {
        stoppedSince_.reset();
        return false;
    }
    if (!stoppedSince_) {
        stoppedSince_ = now;
        return false;
    }
    return now - *stoppedSince_ >= 2.0;
}

QCoro::Task<> MusicKitPlaybackEngine::toggle()
{
    if (player_.playbackStatus() == Status::playing) {
        player_.pause();
        co_return;
    }
    co_await play();
}

QCoro::Task<> MusicKitPlaybackEngine::play()
{
    const QPointer<MusicKitPlaybackEngine> self(this);
    const std::optional<MusicCatalogError> failed = co_await player_.play();
    if (self && failed) {
        log_(QStringLiteral("music engine=musickit play failed detail=") + failed->description);
    }
}

QCoro::Task<> MusicKitPlaybackEngine::next()
{
    const QPointer<MusicKitPlaybackEngine> self(this);
    const std::optional<MusicCatalogError> failed = co_await player_.skipToNextEntry();
    if (self && failed) {
        log_(QStringLiteral("music engine=musickit next failed detail=") + failed->description);
    }
}

QCoro::Task<> MusicKitPlaybackEngine::previous()
{
    // Past three seconds the current entry starts over; at exactly 3.0 or earlier the player goes
    // back one entry.
    if (player_.playbackTime() > 3.0) {
        player_.restartCurrentEntry();
        co_return;
    }
    const QPointer<MusicKitPlaybackEngine> self(this);
    const std::optional<MusicCatalogError> failed = co_await player_.skipToPreviousEntry();
    if (self && failed) {
        log_(QStringLiteral("music engine=musickit previous failed detail=") + failed->description);
    }
}

void MusicKitPlaybackEngine::setRepeatMode(MusicRepeatMode mode)
{
    switch (mode) {
    case MusicRepeatMode::off:
        player_.setRepeatMode(ApplicationMusicPlayer::RepeatMode::none);
        break;
    case MusicRepeatMode::all:
        player_.setRepeatMode(ApplicationMusicPlayer::RepeatMode::all);
        break;
    case MusicRepeatMode::one:
        player_.setRepeatMode(ApplicationMusicPlayer::RepeatMode::one);
        break;
    }
    log_(QStringLiteral("music engine=musickit repeat=") + repeatText(mode));
}

void MusicKitPlaybackEngine::setPlaybackTime(double seconds) { player_.setPlaybackTime(seconds); }

QString MusicKitPlaybackEngine::appleDeepLink(const std::optional<QUrl>& url)
{
    if (!url) {
        return {};
    }
    // The query is kept as it came, item by item: rebuilding it through a
    // decoded form would re-encode what the catalogue wrote.
    QUrl link = *url;
    if (!link.isValid()) {
        return url->toString(QUrl::FullyEncoded);
    }
    if (link.scheme() == QLatin1String("https") || link.scheme() == QLatin1String("http")) {
        link.setScheme(QStringLiteral("music"));
    }
    const QString query = link.query(QUrl::FullyEncoded);
    bool hasApp = false;
    // Whole names are compared: "app=x" or a bare "app" counts and is left as it stands, while
    // "apple=1" does not.
    for (const QStringView item : QStringView(query).split(u'&', Qt::SkipEmptyParts)) {
        if (item.split(u'=').front() == u"app") {
            hasApp = true;
            break;
        }
    }
    if (!hasApp) {
        // A query "i=5" becomes "i=5&app=music". Strict mode takes the text as already encoded and
        // makes the link invalid if it is malformed; the check below then returns the original
        // link.
        link.setQuery(query.isEmpty() ? QStringLiteral("app=music") : query + QStringLiteral("&app=music"),
                      QUrl::StrictMode);
    }
    if (!link.isValid()) {
        return url->toString(QUrl::FullyEncoded);
    }
    return link.toString(QUrl::FullyEncoded);
}

} // namespace larkspin
