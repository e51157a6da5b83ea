/*
 * Gathers signals about windows, sleep, the login session and the screens, and reports through
 * onChange, onWake, onWindows and onReconfigureBegin. A look takes its targets from the screens,
 * measures on the queue and returns to finishLook, which keeps the facts that displayFacts later
 * joins with the sleep flags and mirroring. A generation number tells a current result from an
 * outdated one. Waking, unlocking and settled displays lead to lookAndSettle, while one more timer
 * ends a reconfiguration.
 */
#include "desktoplyrics/DesktopStageWatcher.h"

#include "core/async/NextTurn.h"
#include "core/async/SerialQueue.h"
#include "desktoplyrics/DesktopScreen.h"
#include "desktoplyrics/DesktopStageWatcherPolicy.h"
#include "logging/LogService.h"
#include "platform/ScreenSaverState.h"
#include "platform/ScreenWindows.h"
#include "platform/SleepWake.h"

#include <QPointer>

namespace larkspin {

namespace {

using namespace std::chrono_literals;

constexpr Clock::Duration kFirstSettle = 800ms;
constexpr Clock::Duration kSecondSettle = 2200ms;
constexpr Clock::Duration kReconfigurationWithoutEnd = 5000ms;
constexpr Clock::Duration kReconfigurationAfterEnd = 1500ms;

QString trueFalse(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

struct DesktopStageWatcher::Measured {
    QHash<std::uint32_t, DisplayFacts> facts;
    QList<FrameRect> uncovered;
};

DesktopStageWatcher::DesktopStageWatcher(Inputs inputs)
    : in_(std::move(inputs))
{
}

// The job on the queue holds a bare pointer to the watcher and a reference to the window list, so
// it has to finish before either goes. Its result may still be waiting for the event loop; it then
// finds receiver_ gone and does nothing.
DesktopStageWatcher::~DesktopStageWatcher()
{
    if (lookInFlight_) {
        in_.queue.waitForIdle();
    }
}

void DesktopStageWatcher::log(const QString& message) const
{
    const QString category = QStringLiteral("desktop");
    if (in_.log) {
        in_.log(message, category);
    } else {
        LogService::shared().log(message, category);
    }
}

void DesktopStageWatcher::start()
{
    if (running_) {
        return;
    }
    running_ = true;
    // Each change of the window list is one look: windows that open, close,
    // move or restack, a switch of workspace or of the focused application.
    QObject* receiver = &receiver_;
    connections_ << QObject::connect(&in_.windows, &ScreenWindows::changed, receiver, [this] { look(); });
    connections_ << QObject::connect(&in_.screenSaver, &ScreenSaverState::activeChanged, receiver,
                                     [this](bool active) { sleepChanged(screensAsleep_, active, QStringLiteral("screens")); });
    connections_ << QObject::connect(&in_.sleepWake, &SleepWake::willSleep, receiver,
                                     [this] { sleepChanged(systemAsleep_, true, QStringLiteral("system")); });
    connections_ << QObject::connect(&in_.sleepWake, &SleepWake::didWake, receiver,
                                     [this] { sleepChanged(systemAsleep_, false, QStringLiteral("system")); });
    connections_ << QObject::connect(&in_.session, &LoginSession::factsChanged, receiver,
                                     [this](const LoginSession::Facts& facts) { sessionChanged(facts); });
    // Qt tells of a screen that came, went or changed its geometry once it
    // has happened, with no separate start and no later "parameters settled"
    // news: each change is a whole reconfiguration, begun and ended at once.
    connections_ << QObject::connect(&in_.screens, &DesktopScreenList::changed, receiver, [this] {
        displaysReconfiguring(Reconfiguration::begin);
        displaysReconfiguring(Reconfiguration::end);
    });
    // The baseline for sessionChanged: a later signal that repeats these values is ignored.
    const DesktopLyricsStageRules::SessionFacts session = sessionFacts();
    notifiedOnConsole_ = session.onConsole;
    notifiedLocked_ = session.screenLocked;
    lookAndSettle();
}

void DesktopStageWatcher::stop()
{
    if (!running_) {
        return;
    }
    running_ = false;
    for (const QMetaObject::Connection& connection : std::as_const(connections_)) {
        QObject::disconnect(connection);
    }
    connections_.clear();
    settle_.cancel();
    reconfigurationFallback_.cancel();
    // A look still being measured no longer counts.
    ++lookGeneration_;
    // lookInFlight_ keeps its value, as only finishLook may clear it. If start() comes before
    // that, its look() sets lookAgain_, and the outdated result is dropped but sets off the new
    // measurement.
    lookAgain_ = false;
    looked_.clear();
    screensAsleep_ = false;
    systemAsleep_ = false;
    reconfiguring_ = false;
    notifiedLocked_ = false;
    reconfigurationEndSeen_ = false;
    notifiedOnConsole_ = true;
}

DesktopLyricsStageRules::SessionFacts DesktopStageWatcher::sessionFacts() const
{
    // Facts read now win over remembered ones; without them the last notified values answer, which
    // begin as on console and unlocked.
    if (const std::optional<LoginSession::Facts> facts = in_.session.facts()) {
        return {facts->active, facts->locked};
    }
    return {notifiedOnConsole_, notifiedLocked_};
}

DesktopStageWatching::DisplayFacts DesktopStageWatcher::displayFacts(std::uint32_t displayID) const
{
    // A display not yet measured gets default facts. Mirroring and sleep are worked out at each
    // call and not kept in looked_, so a sleep change takes effect without a new look.
    DisplayFacts facts = looked_.value(displayID);
    facts.isMirrored = DesktopStageWatcherPolicy::isMirrored(in_.screens.screens(), displayID);
    facts.isAsleep = screensAsleep_ || systemAsleep_;
    return facts;
}

void DesktopStageWatcher::look()
{
    if (!running_) {
        return;
    }
    // One look at a time: a window dragged across the screen asks for many,
    // and each result still lands while the next is measured.
    if (lookInFlight_) {
        // One flag serves however many calls arrive: ten moves during a measurement lead to one
        // further look.
        lookAgain_ = true;
        return;
    }
    measureOnQueue(++lookGeneration_);
}

void DesktopStageWatcher::measureOnQueue(quint64 generation)
{
    lookInFlight_ = true;
    // Screens and coverage frames are read here, before the job starts, because the watcher
    // belongs to the main thread; the job works on copies and touches only the window list.
    const QList<DesktopScreen> screens = in_.screens.screens();
    const double primaryHeight = screens.isEmpty() ? 0 : screens.first().frame.height;
    QList<DesktopStageWatcherPolicy::LookTarget> targets =
        DesktopStageWatcherPolicy::lookTargets(screens, coverageFrames());
    in_.queue.async([&windows = in_.windows, targets = std::move(targets), primaryHeight, ownPID = in_.ownPID,
                   generation, receiver = QPointer(&receiver_), self = this] {
        // A list that cannot be read has no window that counts.
        const QList<ScreenWindow> listed = windows.list().value_or(QList<ScreenWindow>{});
        Measured measured{DesktopStageWatcherPolicy::measure(targets, listed, ownPID),
                          DesktopStageWatcherPolicy::uncoveredFrames(listed, primaryHeight)};
        // self is used only while receiver still exists, since receiver_ dies with the watcher.
        onNextTurn(QCoreApplication::instance(), [receiver, self, measured = std::move(measured), generation] {
            if (receiver) {
                self->finishLook(measured, generation);
            }
        });
    });
}

void DesktopStageWatcher::finishLook(const Measured& measured, quint64 generation)
{
    lookInFlight_ = false;
    // stop() and each new measurement raise the number: a look begun as 4 is dropped if stop() has
    // made it 5. Calls that merely set lookAgain_ leave it alone, so the running look still
    // counts.
    if (running_ && generation == lookGeneration_) {
        if (measured.facts != looked_) {
            for (const QString& line : DesktopStageWatcherPolicy::changeLines(looked_, measured.facts)) {
                log(line);
            }
            // Stored before onChange, so that a callback asking displayFacts sees the new facts.
            looked_ = measured.facts;
            onChange();
        }
        // Runs for each look that counts, even when the facts are equal, because windows can move
        // without changing them.
        onWindows(measured.uncovered);
    }
    if (running_ && lookAgain_) {
        lookAgain_ = false;
        measureOnQueue(++lookGeneration_);
    }
}

void DesktopStageWatcher::lookAndSettle()
{
    if (!running_) {
        return;
    }
    look();
    // Windows and screens take a moment to find their places after a wake or
    // a reconfiguration: look again after 0.8 s and after 3 s.
    settle_ = in_.clock.after(kFirstSettle, [this] {
        look();
        // Kept in the same handle, so the cancel in stop() reaches whichever wait is pending.
        settle_ = in_.clock.after(kSecondSettle, [this] { look(); });
    });
}

void DesktopStageWatcher::displaysReconfiguring(Reconfiguration phase)
{
    if (!running_) {
        return;
    }
    if (phase == Reconfiguration::begin) {
        // A new begin takes back an earlier end and returns to the long wait. With a begin at 0 s
        // and ends at 0.1 s and 0.4 s the displays settle at 1.6 s; a further begin at 1 s with no
        // end moves that to 6 s.
        reconfigurationEndSeen_ = false;
        if (!reconfiguring_) {
            reconfiguring_ = true;
            log(QStringLiteral("desktop: displays reconfiguring"));
        }
        armFallback(kReconfigurationWithoutEnd);
        onReconfigureBegin();
        return;
    }
    if (reconfiguring_ && !reconfigurationEndSeen_) {
        reconfigurationEndSeen_ = true;
        armFallback(kReconfigurationAfterEnd);
    }
}

void DesktopStageWatcher::armFallback(Clock::Duration after)
{
    reconfigurationFallback_ = in_.clock.after(after, [this] {
        if (!reconfigurationEndSeen_) {
            log(QStringLiteral("desktop: displays never settled, stages back"));
        }
        finishReconfiguring();
    });
}

void DesktopStageWatcher::finishReconfiguring()
{
    if (!running_ || !reconfiguring_) {
        return;
    }
    // Cleared before onChange, so a callback reading reconfiguring() is told false.
    reconfiguring_ = false;
    reconfigurationEndSeen_ = false;
    log(QStringLiteral("desktop: displays settled screens=%1").arg(in_.screens.screens().size()));
    onChange();
    lookAndSettle();
}

void DesktopStageWatcher::sessionChanged(const LoginSession::Facts& facts)
{
    if (running_ && facts.active != notifiedOnConsole_) {
        notifiedOnConsole_ = facts.active;
        log(QStringLiteral("desktop: session active=") + trueFalse(facts.active));
        // Only a return to the console counts as a wake and needs fresh looks; on leaving,
        // onChange is enough.
        if (facts.active) {
            onWake();
            onChange();
            lookAndSettle();
        } else {
            onChange();
        }
    }
    // The callbacks may have stopped the watcher.
    if (running_ && facts.locked != notifiedLocked_) {
        notifiedLocked_ = facts.locked;
        log(QStringLiteral("desktop: screen locked=") + trueFalse(facts.locked));
        if (facts.locked) {
            onChange();
        } else {
            onWake();
            onChange();
            lookAndSettle();
        }
    }
}

void DesktopStageWatcher::sleepChanged(bool& asleepNow, bool asleep, const QString& what)
{
    // asleepNow is the member flag itself, so a repeated signal ends here. Screens and system are
    // kept apart: if the system wakes while the screens still sleep, displayFacts goes on
    // reporting asleep.
    if (!running_ || asleep == asleepNow) {
        return;
    }
    asleepNow = asleep;
    log(QStringLiteral("desktop: %1 asleep=%2").arg(what, trueFalse(asleep)));
    if (asleep) {
        onChange();
        return;
    }
    onWake();
    onChange();
    lookAndSettle();
}

} // namespace larkspin
