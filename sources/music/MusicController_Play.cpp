/*
 * Turns play requests into AppleScript texts and sends them off. The script builders come first:
 * where one answers none, the request sends no script. Plain plays are queued without waiting for
 * an outcome, the two track checks wait for the reply, and the queue operations hand over a
 * function that writes its script only when its turn comes. Starting, waiting for and hiding the
 * app is left to process_.
 */
#include "sources/music/MusicController.h"
#include "sources/music/MusicPlayScripts.h"

#include "sources/music/MusicQueuePolicy.h"
#include "sources/music/MusicScripts.h"

#include <QUrl>

namespace larkspin {

namespace {

// How long trackExists gives a starting app before it asks.
constexpr Clock::Duration kTrackExistsStartWait = std::chrono::milliseconds(1500);

} // namespace

void MusicController::ensureMusicRunning()
{
    process_.ensureRunning();
}

void MusicController::waitForMusicRunning(Clock::Duration timeout)
{
    process_.waitUntilRunning(timeout);
}

void MusicController::hideMusicAfterForcedOpen()
{
    process_.hideAfterForcedOpen();
}

void MusicController::openAndPlay(const QString& location)
{
    const QUrl url(location.trimmed());
    // Built before the app is touched: with ensureMusicRunning() moved above this, a refused link
    // would still start the app.
    const std::optional<QString> script = MusicScripts::openAndPlay(url);
    if (!script) {
        // The host and scheme say which link came; the rest may be anyone's.
        log_(QStringLiteral("music: open location refused scheme=%1 host=%2").arg(url.scheme(), url.host()));
        return;
    }
    ensureMusicRunning();
    // Returns before the script has run, so the hiding below is arranged while the open may still
    // be waiting its turn.
    runAppleScriptAsync(*script);
    hideMusicAfterForcedOpen();
}

void MusicController::playTrack(const QString& persistentID, const QString& title,
                                const std::optional<QString>& artist)
{
    ensureMusicRunning();
    const std::optional<QString> knownTitle = title.isEmpty() ? std::nullopt : std::optional(title);
    if (const std::optional<QString> script = MusicPlayScripts::playTrack(persistentID, knownTitle, artist)) {
        runAppleScriptAsync(*script);
    }
}

// Needs no ensureMusicRunning(), since the script launches the app itself; the same holds for the
// library and playlist track variants below.
void MusicController::playPlaylist(const QString& playlistID)
{
    if (const std::optional<QString> script = MusicPlayScripts::playPlaylist(playlistID)) {
        runAppleScriptAsync(*script);
    }
}

void MusicController::playLibraryTrack(const QString& persistentID, const std::optional<QString>& title,
                                       const std::optional<QString>& artist, std::optional<qsizetype> trackIndex)
{
    runAppleScriptAsync(MusicPlayScripts::playLibraryTrack(persistentID, title, artist, trackIndex));
}

void MusicController::playPlaylistTrack(const QString& playlistID, const std::optional<QString>& trackPersistentID,
                                        const std::optional<QString>& title, const std::optional<QString>& artist,
                                        std::optional<qsizetype> trackIndex)
{
    if (const std::optional<QString> script =
            MusicPlayScripts::playPlaylistTrack(playlistID, trackPersistentID, title, artist, trackIndex)) {
        runAppleScriptAsync(*script);
    }
}

bool MusicController::trackExists(const QString& persistentID)
{
    const std::optional<QString> script = MusicPlayScripts::trackExists(persistentID);
    if (!script) {
        return false;
    }
    // Start, wait, ask, in this order; the ID was checked above, so an unusable one costs neither
    // a launch nor the wait.
    ensureMusicRunning();
    waitForMusicRunning(kTrackExistsStartWait);
    // A failed run gives none, which compares unequal to "1" and so reads as false.
    return runAppleScript(*script) == u"1";
}

// Takes the ID by value because the coroutine may outlive the caller's string.
QCoro::Task<bool> MusicController::trackExistsAsync(QString persistentID)
{
    const std::optional<QString> script = MusicPlayScripts::trackExists(persistentID);
    if (!script) {
        co_return false;
    }
    ensureMusicRunning();
    // The starting app is given its time here, on the clock, without holding
    // the Music queue or the main thread.
    const std::weak_ptr<const bool> alive = alive_;
    Clock& clock = clock_;
    // Counts the sleeps asked for, not measured time: at most 30 sleeps of 50 ms make up the 1500
    // ms, and an app already running skips them all.
    for (Clock::Duration waited{0}; waited < kTrackExistsStartWait && !process_.isRunning();
         waited += std::chrono::milliseconds(50)) {
        co_await clock.sleep(std::chrono::milliseconds(50));
        // Must follow the sleep directly: the loop's next test reads process_, which is gone if
        // the controller went away meanwhile.
        if (alive.expired()) {
            co_return false;
        }
    }
    // Asked even if the app is still not up after the wait. No member is used after this await.
    const std::optional<QString> reply = co_await runAppleScriptAsyncWithResult(*script);
    co_return reply == u"1";
}

void MusicController::playQueue(const QStringList& persistentIDs, qsizetype startIndex,
                                const std::optional<QString>& targetPersistentID, const QString& queueName)
{
    if (std::optional<MusicQueuePolicy::QueuePlan> plan =
            MusicQueuePolicy::planQueue(persistentIDs, startIndex, targetPersistentID)) {
        // The plan and name are moved or copied in because the function runs after this call has
        // returned; the known playlists come in as an argument then, so those recorded by an
        // earlier run are seen.
        runScratchScript([plan = std::move(*plan), queueName](const QStringList& known) {
            return MusicPlayScripts::playQueue(plan, queueName, known);
        });
    }
}

void MusicController::removeDuplicateQueues(const QString& queueName)
{
    // Tested at the call, before queueing, so an app that is not running is sent nothing.
    if (process_.isRunning()) {
        runScratchScript(
            [queueName](const QStringList& known) { return MusicPlayScripts::removeDuplicateQueues(queueName, known); });
    }
}

} // namespace larkspin
