#pragma once

#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "sources/music/MusicAppControl.h"
#include "sources/music/MusicAppProcess.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

class AppleScriptRunner;
class SerialQueue;
class UserDefaults;
class Workspace;

// Drives the Music app, only ever by sending it AppleScript texts. Every
// script of every controller first takes its turn on the Music queue (one
// for the type, labelled "com.larkspin.applescript" like the runner's own
// queue, which then serialises it again with every other script of the app);
// each Apple event it sends is bounded to 5 s. A controller keeps its own
// last reading, stall count and in-flight read; several owners make their
// own. Errors: -600 (the app is not running) is silent; -1712 (busy) and
// every other failure go to the Music log, "Larkspin-music.log"; -1743
// (no automation consent) also sets lastAutomationDenied().
//
// Which operations start the app: the shuffle, repeat step, repeat set,
// location and play scripts launch it with their first line, and opening a
// location, playTrack and trackExists ask the workspace to start it first.
// The toggle, the conditional pause, seeking, the volume, the repeat read,
// removing duplicate queues and the reads never start it.
//
// Made, used and destroyed on the main thread, but for the blocking calls,
// which belong off it. Queued work holds the controller weakly: a
// controller that goes away sends nothing more and produces no results.
class MusicController final : public MusicAppControl {
public:
    using Log = std::function<void(const QString& message)>;

    // All three must outlive the controller; `log` takes the app log's
    // "music" lines (the process-wide log when empty). `defaults`, when
    // given (it must outlive the controller too), keeps which scratch
    // playlists the app made across restarts.
    MusicController(AppleScriptRunner& runner, Workspace& workspace, Clock& clock, Log log = {},
                    UserDefaults* defaults = nullptr);
    MusicController(const MusicController&) = delete;
    MusicController& operator=(const MusicController&) = delete;
    ~MusicController() override;

    QCoro::Task<std::optional<MusicNowPlaying>> fetchNowPlayingAsync(Clock::Duration timeout) override;
    QCoro::Task<std::optional<MusicTrackMetadata>> fetchTrackMetadataAsync(const QString& persistentID,
                                                                          Clock::Duration timeout) override;
    bool lastAutomationDenied() const override;
    void runAppleScriptAsync(const QString& source) override;

    // One script run, its reply trimmed; none when it failed or returned
    // nothing. Blocks the caller until the script has waited its turn and
    // run (inline when called from the Music queue): never call it from
    // the main thread.
    std::optional<QString> runAppleScript(const QString& source);
    // The same without blocking: resumes on the main thread with the reply.
    QCoro::Task<std::optional<QString>> runAppleScriptAsyncWithResult(const QString& source);

    // Reads a now-playing reply: a reading that names a track, or a state
    // other than "stopped", passes the stall rule (a "playing" reading whose
    // position stood still for the fourth time running reads "paused") and
    // becomes the kept reading; one that names nothing clears the kept
    // reading; a reply of fewer than seven fields leaves it as it was.
    std::optional<MusicNowPlaying> parseNowPlayingOutput(const QString& output);
    // A copy of the kept reading; no script.
    std::optional<MusicNowPlaying> cachedNowPlaying() const;

    // Blocks like runAppleScript, for callers already off the main thread:
    // the entries whose track the app does not mark "no longer available",
    // in their given form and order; the input unchanged when the app does
    // not run or does not answer, when no entry has a usable ID, or when
    // every entry would go. Logs how many it dropped.
    QStringList playablePersistentIDs(const QStringList& ids);

    // The Music queue every controller's scripts take their turn on.
    static SerialQueue& queue();

    // --- Transport and player settings -------------------------------------

    QCoro::Task<MusicToggleResult> togglePlayPause() override;
    QCoro::Task<bool> pauseIfPlaying() override;
    void setShuffle(bool enabled);
    // Negative positions seek to the start.
    void setPlayerPosition(double seconds) override;
    // The volume as a fraction 0 to 1; none when the app does not run or
    // answers no number. Blocks: never on the main thread.
    std::optional<double> fetchPlayerVolume();
    // The same without blocking, given up after the larger of `timeout`
    // and 0.1 s.
    QCoro::Task<std::optional<double>> fetchPlayerVolumeAsync(Clock::Duration timeout);
    // A slider's fraction 0 to 1 as the app's whole-number volume.
    void setPlayerVolume(double fraction);
    // Waits at least 0.1 s for the app before answering the fallback; an
    // app that answers but fails gives "off", not the fallback.
    QCoro::Task<MusicRepeatMode> fetchRepeatModeAsync(Clock::Duration timeout,
                                                      std::optional<MusicRepeatMode> fallback) override;
    QCoro::Task<MusicRepeatMode> cycleRepeatMode() override;
    QCoro::Task<MusicRepeatMode> setRepeatMode(MusicRepeatMode mode) override;

    // --- The app's process ---------------------------------------------------

    // Any thread.
    void ensureMusicRunning() override;
    // Blocks until the app runs or `timeout` has passed on the clock; on the
    // main thread it returns at once.
    void waitForMusicRunning(Clock::Duration timeout);
    // Opening a location brings the app to the front: unless it was there
    // already, it is hidden again if it is in front 1.6 s later.
    void hideMusicAfterForcedOpen();

    // --- Playing ---------------------------------------------------------------

    // Plays a catalogue location: only a "music:", "https:" or "http:" link
    // in the apple.com domain; anything else is logged and neither starts
    // the app nor sends a script.
    void openAndPlay(const QString& location);
    // A blank title counts as none.
    void playTrack(const QString& persistentID, const QString& title, const std::optional<QString>& artist) override;
    void playPlaylist(const QString& playlistID);
    // A zero-based index adds the track's position in the library list as
    // the last way to find it; none or a negative one adds nothing.
    void playLibraryTrack(const QString& persistentID, const std::optional<QString>& title,
                          const std::optional<QString>& artist, std::optional<qsizetype> trackIndex);
    void playPlaylistTrack(const QString& playlistID, const std::optional<QString>& trackPersistentID,
                           const std::optional<QString>& title, const std::optional<QString>& artist,
                           std::optional<qsizetype> trackIndex);
    // Whether the library holds the track: starts the app and waits up to
    // 1.5 s for it first. False for an ID that normalises to nothing, asked
    // of nobody, and for every failure. Blocks: belongs off the main thread.
    bool trackExists(const QString& persistentID);
    // Plays the list as one queue through the scratch playlist `queueName`:
    // its first 500 non-empty entries, from the start index (kept within
    // the list) or the target when it is in the list. Only a playlist the
    // app made is reused (a new one is made when none of them is left); the
    // script's reply says which it used, and that is remembered.
    void playQueue(const QStringList& persistentIDs, qsizetype startIndex,
                   const std::optional<QString>& targetPersistentID, const QString& queueName);
    // Deletes the surplus scratch playlists the app made; only while the app
    // runs. A same-named playlist the app did not make is left alone.
    void removeDuplicateQueues(const QString& queueName);

    // The same reads awaited on the main thread, for callers that may
    // outlast a wait: their queued work holds the controller weakly, and a
    // controller gone meanwhile answers false, the ids as given, or none.
    QCoro::Task<bool> trackExistsAsync(QString persistentID);
    QCoro::Task<QStringList> playablePersistentIDsAsync(QStringList ids);
    // One read of what plays, without the poll's kept reading.
    QCoro::Task<std::optional<MusicNowPlaying>> readNowPlayingOnce();

private:
    // A script raced against the clock: none when `limit` passed first,
    // else the script's reply (itself none when the run failed).
    QCoro::Task<std::optional<std::optional<QString>>> runAppleScriptWithin(QString source, Clock::Duration limit);

    // The scratch script that `scriptFor` writes for the scratch playlists
    // known when it runs, on the Music queue; its reply replaces them there,
    // and the newest run saves them.
    using ScratchScript = std::function<QString(const QStringList& knownIDs)>;
    void runScratchScript(ScratchScript scriptFor);
    QCoro::Task<void> runScratch(ScratchScript scriptFor, std::stop_token stop);

    struct Shared;
    // The playable ids among `ids` by the app's reply; `ids` when it cannot tell.
    static QStringList playableAmong(const QStringList& ids, const std::optional<QString>& reply, Shared* shared);

    std::shared_ptr<Shared> shared_;
    // Held only here: a coroutine that resumes on the main thread asks it
    // whether the controller still stands (workers lock `shared_`, so its
    // expiry would come late).
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    Clock& clock_;
    Log log_;
    MusicAppProcess process_;
    TaskSlot scratchRun_;
};

} // namespace larkspin
