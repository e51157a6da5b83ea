/*
 * Watches, starts and hides the Music app through the workspace, with the mutable state in a
 * shared State kept to the main thread. Off that thread, ensureRunning() and waitUntilRunning()
 * post their work there and hold State weakly, so a turn that comes after the object is gone does
 * no more than release its waiter. A waiting thread blocks on a RunningWait while State::look()
 * repeats on clock timers until the app runs or the deadline passes. Launches are spaced by the
 * time of the last attempt, and hiding is one delayed look whose timer State owns.
 */
#include "sources/music/MusicAppProcess.h"

#include "core/async/NextTurn.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace larkspin {

namespace {

QString musicBundleID() { return QString::fromLatin1(MusicAppProcess::bundleID); }

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// One blocked caller of waitUntilRunning; ended from the main thread.
class RunningWait {
public:
    void end()
    {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock and never reset, so an end that comes before block() is not
            // missed: block() then returns at once.
            over_ = true;
        }
        ended_.notify_all();
    }
    void block()
    {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return over_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool over_ = false;
};

} // namespace

// Main thread only, but for the workspace's lookups.
struct MusicAppProcess::State : std::enable_shared_from_this<State> {
    Workspace& workspace;
    Clock& clock;
    Log log;
    std::optional<Clock::TimePoint> lastLaunchAttempt;
    Clock::TimerHandle hideCheck;
    // Each wait under way with its next look.
    std::map<std::shared_ptr<RunningWait>, Clock::TimerHandle> looks;

    State(Workspace& workspace, Clock& clock, Log log) : workspace(workspace), clock(clock), log(std::move(log)) {}
    ~State()
    {
        // The timers die with the map, so threads still blocked would have nobody left to wake
        // them.
        for (const auto& [wait, look] : looks) {
            wait->end();
        }
    }

    bool isRunning() const { return workspace.runningProcess(musicBundleID()).has_value(); }

    void ensureRunning()
    {
        if (isRunning()) {
            return;
        }
        const Clock::TimePoint now = clock.now();
        // After an attempt at 10.0 s, a request at 12.9 s is dropped and one at 13.0 s goes
        // through.
        if (lastLaunchAttempt && now - *lastLaunchAttempt < launchSpacing) {
            return;
        }
        lastLaunchAttempt = now;
        if (const std::optional<QString> url = workspace.applicationURL(musicBundleID())) {
            workspace.openInBackground(*url);
        }
    }

    // Takes `wait` by value: erasing the map's entry also drops the timer whose callback may be
    // running now, and the waiter must outlive that.
    void look(std::shared_ptr<RunningWait> wait, Clock::TimePoint deadline)
    {
        looks.erase(wait);
        // Even a zero timeout gets one look. With 120 ms and punctual timers the looks fall at 0,
        // 50, 100 and 150 ms, so a wait can overrun its timeout by up to a step.
        if (isRunning() || clock.now() >= deadline) {
            wait->end();
            return;
        }
        looks[wait] = clock.after(runningCheckStep, [weak = weak_from_this(), wait, deadline] {
            // Gone: its end has ended the wait.
            if (const std::shared_ptr<State> self = weak.lock()) {
                self->look(wait, deadline);
            }
        });
    }

    void lookAgainBeforeHiding()
    {
        const QString music = musicBundleID();
        // Looked up afresh, as during the delay the app may have quit or the user may have moved
        // to another one.
        const std::optional<qint64> pid = workspace.runningProcess(music);
        if (!pid) {
            return;
        }
        if (workspace.frontmostApplication() != music) {
            return;
        }
        workspace.hide(*pid);
        log(QStringLiteral("music: hid Music again after a forced open location"));
    }
};

MusicAppProcess::MusicAppProcess(Workspace& workspace, Clock& clock, Log log)
    : state_(std::make_shared<State>(workspace, clock, std::move(log)))
{
}

MusicAppProcess::~MusicAppProcess() = default;

bool MusicAppProcess::isRunning() const
{
    return state_->isRunning();
}

void MusicAppProcess::ensureRunning()
{
    if (onMainThread()) {
        state_->ensureRunning();
        return;
    }
    // The spacing reads the clock and opening is the main thread's, so the
    // whole request goes there.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        onNextTurn(app, [weak = std::weak_ptr<State>(state_)] {
            if (const std::shared_ptr<State> state = weak.lock()) {
                state->ensureRunning();
            }
        });
    }
}

void MusicAppProcess::waitUntilRunning(Clock::Duration timeout)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || onMainThread()) {
        return;
    }
    auto wait = std::make_shared<RunningWait>();
    // The timeout starts when this turn runs, not at the call, so a busy main thread lengthens the
    // block.
    onNextTurn(app, [weak = std::weak_ptr<State>(state_), wait, timeout] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) {
            wait->end();
            return;
        }
        state->look(wait, state->clock.now() + timeout);
    });
    wait->block();
}

void MusicAppProcess::hideAfterForcedOpen()
{
    if (state_->workspace.frontmostApplication() == musicBundleID()) {
        // It was in front before: opening the location did not bring it.
        return;
    }
    State* state = state_.get();
    // The handle lives in the state, so the look never outlives it.
    state_->hideCheck = state_->clock.after(hideDelay, [state] { state->lookAgainBeforeHiding(); });
}

} // namespace larkspin
