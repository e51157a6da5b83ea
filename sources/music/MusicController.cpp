/*
 * Talks to the Music app by running AppleScript texts one after another on a single process-wide
 * serial queue, and turns the replies into values. Each run goes through Shared::runOnQueue(),
 * which sorts the errors and keeps the consent flag; now-playing replies go on through parse(),
 * which applies the stall rule and refreshes the cached reading. Asynchronous work holds Shared
 * weakly, so what is still queued when the controller goes away finds nothing and ends. Reads with
 * a timeout release their caller while the script runs on, and a flag keeps fetchNowPlayingAsync()
 * from queueing a second one meanwhile.
 */
#include "sources/music/MusicController.h"

#include "core/AppConfig.h"
#include "core/async/SerialQueue.h"
#include "core/async/WithTimeout.h"
#include "logging/LogService.h"
#include "logging/Logger.h"
#include "platform/AppleScriptRunner.h"
#include "sources/music/MusicQueuePolicy.h"
#include "sources/music/MusicReadScripts.h"
#include "sources/music/MusicScratchQueueMemory.h"

#include <QDir>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

namespace larkspin {

namespace {

// AppleScript's own bound on every Apple event a Music script sends.
constexpr int kEventBoundSeconds = 5;
// A metadata read always gets at least this long.
constexpr Clock::Duration kShortestMetadataWait = std::chrono::milliseconds(300);

constexpr int kNotRunning = -600;
constexpr int kTimedOut = -1712;
constexpr int kNotPermitted = -1743;

// Why a timed read gave nothing; the callers here turn both into an empty optional.
enum class NoAnswer { timedOut, cancelled };

QString musicLogPath()
{
    return QDir(AppConfig::logsDir()).filePath(QStringLiteral("Larkspin-music.log"));
}

} // namespace

// What queued work may still reach after the controller is gone: it holds
// this weakly, and what it finds here is guarded as each field says.
struct MusicController::Shared {
    // A run under way holds Shared strongly and can outlast the controller, so the runner must
    // outlive the work on the queue, not just the controller.
    AppleScriptRunner& runner;
    Logger log{musicLogPath()};
    // Written by runs on the Music queue, read on the main thread.
    std::atomic<bool> lastAutomationDenied = false;

    mutable std::mutex cacheLock; // guards the next three
    std::optional<MusicNowPlaying> cached;
    int stalledPollCount = 0;
    // Not a number: the first reading always counts as movement.
    double lastObservedPosition = std::numeric_limits<double>::quiet_NaN();

    std::mutex fetchLock; // guards the next one; never held with cacheLock
    // Set by fetchNowPlayingAsync() on its way in, cleared on the queue once that script has
    // ended.
    bool fetchInFlight = false;

    // Guarded by its own lock.
    MusicScratchQueueMemory scratch;

    Shared(AppleScriptRunner& runner, UserDefaults* defaults) : runner(runner), scratch(defaults) {}

    // One run, on the Music queue.
    std::optional<QString> runOnQueue(const QString& source);
    std::optional<MusicNowPlaying> parse(const QString& output);
    // The stall rule; under cacheLock.
    QString resolvedState(const QString& claimed, double position);
    std::optional<MusicTrackMetadata> readMetadata(const QString& persistentID);
};

std::optional<QString> MusicController::Shared::runOnQueue(const QString& source)
{
    const AppleScriptRunner::Outcome outcome = runner.execute(AppleScriptRunner::bounded(source, kEventBoundSeconds));
    if (outcome.error) {
        const std::optional<int> number = outcome.errorNumber();
        // An app that is not running is an everyday answer, so it is not logged. Like a time-out,
        // it says nothing about consent and leaves that flag as it was.
        if (number == kNotRunning) {
            return std::nullopt;
        }
        if (number == kTimedOut) {
            log.log(QStringLiteral("AppleScript timed out (Music busy)"));
            return std::nullopt;
        }
        if (number == kNotPermitted) {
            lastAutomationDenied = true;
        }
        log.log(QStringLiteral("AppleScript error: ") + outcome.errorText());
        return std::nullopt;
    }
    if (!outcome.descriptor) {
        return std::nullopt;
    }
    lastAutomationDenied = false;
    const AppleScriptRunner::Descriptor& result = *outcome.descriptor;
    const QString text = result.stringValue.value_or(result.description).trimmed();
    if (text.contains(QLatin1String("NSAppleEventDescriptor: null"))) {
        return std::nullopt;
    }
    // An empty string means the script ran and said nothing, which callers can tell from the empty
    // optional of a failed run.
    if (text.isEmpty()) {
        return QString();
    }
    log.log(QStringLiteral("AppleScript output: ") + text);
    return text;
}

// An app that claims to play while its position stands still is reported as paused. With "playing"
// at a new position of 42.0 four times in a row, the first reading counts as movement, the next
// two raise the count to 1 and 2 and stay "playing", and the fourth makes it 3 and answers
// "paused". Any change of position, backwards too, starts the count again.
QString MusicController::Shared::resolvedState(const QString& claimed, double position)
{
    if (claimed != u"playing") {
        stalledPollCount = 0;
        // Remembered here too, so a resume at the same spot already counts as one standstill.
        lastObservedPosition = position;
        return claimed;
    }
    // Any comparison with not-a-number counts as movement.
    if (position != lastObservedPosition) {
        stalledPollCount = 0;
        lastObservedPosition = position;
        return claimed;
    }
    ++stalledPollCount;
    return stalledPollCount > 2 ? QStringLiteral("paused") : claimed;
}

std::optional<MusicNowPlaying> MusicController::Shared::parse(const QString& output)
{
    std::optional<MusicNowPlaying> reading = MusicReadScripts::readNowPlayingFields(output);
    // A reply that cannot be read leaves the cached reading in place; one that is readable but not
    // meaningful clears it below.
    if (!reading) {
        return std::nullopt;
    }
    std::lock_guard lock(cacheLock);
    if (!MusicReadScripts::isMeaningfulReading(*reading)) {
        cached.reset();
        return std::nullopt;
    }
    // Resolved before it is cached, so callers answered from the cache see "paused" as well.
    reading->state = resolvedState(reading->state, reading->position);
    cached = reading;
    return reading;
}

std::optional<MusicTrackMetadata> MusicController::Shared::readMetadata(const QString& persistentID)
{
    const std::optional<QString> script = MusicReadScripts::trackMetadata(persistentID);
    // No script can be made for this ID, so Music is not asked.
    if (!script) {
        return std::nullopt;
    }
    const std::optional<QString> reply = runOnQueue(*script);
    return reply ? MusicReadScripts::readTrackMetadata(*reply) : std::nullopt;
}

SerialQueue& MusicController::queue()
{
    // Never destroyed: a script may still be running when the process exits.
    static SerialQueue* const musicQueue = new SerialQueue(QStringLiteral("com.larkspin.applescript"));
    return *musicQueue;
}

MusicController::MusicController(AppleScriptRunner& runner, Workspace& workspace, Clock& clock, Log log,
                                 UserDefaults* defaults)
    : shared_(std::make_shared<Shared>(runner, defaults)),
      clock_(clock),
      log_(log ? std::move(log) : [](const QString& message) {
          LogService::shared().log(message, QStringLiteral("music"));
      }),
      process_(workspace, clock, log_)
{
}

MusicController::~MusicController() = default;

bool MusicController::lastAutomationDenied() const
{
    return shared_->lastAutomationDenied;
}

// Blocks the caller until the run has ended, which is why `source` can be captured by reference.
std::optional<QString> MusicController::runAppleScript(const QString& source)
{
    return queue().runBlocking([shared = shared_, &source] { return shared->runOnQueue(source); });
}

// Copies the text, as the caller does not wait for the run. If the controller is gone before the
// script's turn comes, it is not run.
void MusicController::runAppleScriptAsync(const QString& source)
{
    queue().async([weak = std::weak_ptr<Shared>(shared_), source] {
        if (const std::shared_ptr<Shared> shared = weak.lock()) {
            shared->runOnQueue(source);
        }
    });
}

// Awaits where runAppleScript() blocks. The empty optional covers both a failed run and a
// controller that went away before the script's turn.
QCoro::Task<std::optional<QString>> MusicController::runAppleScriptAsyncWithResult(const QString& source)
{
    co_return co_await queue().run([weak = std::weak_ptr<Shared>(shared_), source]() -> std::optional<QString> {
        const std::shared_ptr<Shared> shared = weak.lock();
        return shared ? shared->runOnQueue(source) : std::nullopt;
    });
}

void MusicController::runScratchScript(ScratchScript scriptFor)
{
    // A newer run saves what every earlier one learnt, so it may stop the
    // older one's save.
    scratchRun_.replace([this, &scriptFor](std::stop_token stop) { return runScratch(std::move(scriptFor), stop); });
}

QCoro::Task<void> MusicController::runScratch(ScratchScript scriptFor, std::stop_token stop)
{
    // Taken before the wait, since `this` may be gone when the coroutine resumes.
    const std::weak_ptr<const bool> alive = alive_;
    // Written and read back on the queue, so a run queued behind another
    // knows the playlist the earlier one made.
    co_await queue().run([weak = std::weak_ptr<Shared>(shared_), scriptFor = std::move(scriptFor)] {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared) {
            return false;
        }
        const std::optional<QString> reply = shared->runOnQueue(scriptFor(shared->scratch.ids()));
        const std::optional<QStringList> ids = reply ? MusicQueuePolicy::scratchIDsFromReply(*reply) : std::nullopt;
        // A failed run or a reply without readable ids keeps those known so far.
        if (ids) {
            shared->scratch.replace(*ids);
        }
        return ids.has_value();
    });
    // `alive` is tested before any member is touched; a requested stop means that a newer run has
    // taken over the save.
    if (alive.expired() || stop.stop_requested()) {
        co_return;
    }
    // Saves even when this run learnt no ids, because an earlier run it replaced may have left
    // some unsaved.
    shared_->scratch.save();
}

// More than a parser: a meaningful reading counts in the stall rule and replaces the cached one,
// so passing the same "playing" reply twice looks like a standstill.
std::optional<MusicNowPlaying> MusicController::parseNowPlayingOutput(const QString& output)
{
    return shared_->parse(output);
}

std::optional<MusicNowPlaying> MusicController::cachedNowPlaying() const
{
    // Copied out under the lock, as a run on the queue may replace the reading at the same moment.
    std::lock_guard lock(shared_->cacheLock);
    return shared_->cached;
}

// With a 0.5 s timeout and a script that takes 2 s, the caller gets nothing at 0.5 s, another call
// at 1 s gets the cached reading at once, and the late reading still reaches the cache for later
// calls.
QCoro::Task<std::optional<MusicNowPlaying>> MusicController::fetchNowPlayingAsync(Clock::Duration timeout)
{
    {
        std::lock_guard lock(shared_->fetchLock);
        if (shared_->fetchInFlight) {
            // The read under way answers for everyone: no second script.
            co_return cachedNowPlaying();
        }
        shared_->fetchInFlight = true;
    }
    using Reading = std::optional<MusicNowPlaying>;
    const std::weak_ptr<Shared> weak = shared_;
    auto read = [weak](std::stop_token) -> QCoro::Task<tl::expected<Reading, NoAnswer>> {
        co_return co_await queue().run([weak]() -> Reading {
            const std::shared_ptr<Shared> shared = weak.lock();
            if (!shared) {
                return std::nullopt;
            }
            const std::optional<QString> reply = shared->runOnQueue(MusicReadScripts::nowPlaying());
            Reading reading = reply ? shared->parse(*reply) : std::nullopt;
            // Only the script's end frees the way for the next one, not the
            // caller's time-out.
            std::lock_guard lock(shared->fetchLock);
            shared->fetchInFlight = false;
            return reading;
        });
    };
    // A negative timeout is treated as zero.
    const tl::expected<Reading, NoAnswer> answer = co_await withTimeout<Reading, NoAnswer>(
        clock_, std::max(timeout, Clock::Duration::zero()), {}, NoAnswer::timedOut, NoAnswer::cancelled, read);
    co_return answer ? *answer : std::nullopt;
}

QCoro::Task<std::optional<MusicTrackMetadata>> MusicController::fetchTrackMetadataAsync(const QString& persistentID,
                                                                                       Clock::Duration timeout)
{
    using Metadata = std::optional<MusicTrackMetadata>;
    auto read = [weak = std::weak_ptr<Shared>(shared_),
                 persistentID](std::stop_token) -> QCoro::Task<tl::expected<Metadata, NoAnswer>> {
        co_return co_await queue().run([weak, persistentID]() -> Metadata {
            const std::shared_ptr<Shared> shared = weak.lock();
            return shared ? shared->readMetadata(persistentID) : std::nullopt;
        });
    };
    // A timeout of 100 ms becomes 300 ms; one of 800 ms stays as it is.
    const tl::expected<Metadata, NoAnswer> answer = co_await withTimeout<Metadata, NoAnswer>(
        clock_, std::max(timeout, kShortestMetadataWait), {}, NoAnswer::timedOut, NoAnswer::cancelled, read);
    co_return answer ? *answer : std::nullopt;
}

// Filters by Music's answer and, in doubt, filters nothing: no reply or an unreadable one gives
// `ids` back unchanged. Of 10 ids with 8 kept, those 8 are returned and the log tells of 2
// dropped; with none kept, all 10 are returned. `shared` serves the log alone and may be null.
QStringList MusicController::playableAmong(const QStringList& ids, const std::optional<QString>& reply, Shared* shared)
{
    if (!reply) {
        return ids;
    }
    const std::optional<QStringList> kept = MusicReadScripts::keepPlayable(ids, *reply);
    if (!kept) {
        return ids;
    }
    if (kept->size() < ids.size() && shared) {
        shared->log.log(QStringLiteral("queue: dropped %1 unplayable track(s) of %2")
                            .arg(ids.size() - kept->size())
                            .arg(ids.size()));
    }
    // Every entry gone: better the whole list than a queue of nothing.
    return kept->isEmpty() ? ids : *kept;
}

// With no candidates to ask about, the list comes back as it is and no script runs. Otherwise this
// blocks as runAppleScript() does.
QStringList MusicController::playablePersistentIDs(const QStringList& ids)
{
    const QStringList candidates = MusicReadScripts::playableCandidates(ids);
    if (candidates.isEmpty()) {
        return ids;
    }
    return playableAmong(ids, runAppleScript(MusicReadScripts::playableIDs(candidates)), shared_.get());
}

// The same filter without blocking. `ids` is taken by value because the coroutine may still need
// it after the caller has moved on.
QCoro::Task<QStringList> MusicController::playablePersistentIDsAsync(QStringList ids)
{
    const QStringList candidates = MusicReadScripts::playableCandidates(ids);
    if (candidates.isEmpty()) {
        co_return ids;
    }
    // If the controller is gone by the time this runs, the unfiltered list is the answer, as after
    // a failed run.
    co_return co_await queue().run([weak = std::weak_ptr<Shared>(shared_), ids, candidates] {
        const std::shared_ptr<Shared> shared = weak.lock();
        return shared ? playableAmong(ids, shared->runOnQueue(MusicReadScripts::playableIDs(candidates)), shared.get())
                      : ids;
    });
}

// Queues its own script whether or not a fetchNowPlayingAsync() read is under way, and sets no
// timeout of its own. The reply goes through parse(), so this reading too counts in the stall rule
// and updates the cache.
QCoro::Task<std::optional<MusicNowPlaying>> MusicController::readNowPlayingOnce()
{
    co_return co_await queue().run([weak = std::weak_ptr<Shared>(shared_)]() -> std::optional<MusicNowPlaying> {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared) {
            return std::nullopt;
        }
        const std::optional<QString> reply = shared->runOnQueue(MusicReadScripts::nowPlaying());
        return reply ? shared->parse(*reply) : std::nullopt;
    });
}

} // namespace larkspin
