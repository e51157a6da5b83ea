#pragma once

#include "core/async/Clock.h"
#include "sources/music/MusicAppControl.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace larkspin {

class AppleScriptRunner;
class SerialQueue;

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
// Made, used and destroyed on the main thread. Queued work holds the
// controller weakly: a controller that goes away sends nothing more and
// produces no results.
class MusicController final : public MusicAppReads {
public:
    MusicController(AppleScriptRunner& runner, Clock& clock);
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

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    Clock& clock_;
};

} // namespace larkspin
