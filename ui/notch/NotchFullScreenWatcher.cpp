/*
 * Decides whether the notch should hide, from the window list, the screen, the owner's settings
 * and the pointer. Signals from windows and screens are gathered into one evaluation on the next
 * turn, which classifies the windows and stores the result; hidesNotch derives the verdict from
 * those stored fields. Pointer moves take a shorter path that updates only the reveal. The owner
 * sets the callbacks, calls start, and reads the verdict when onChange fires.
 */
#include "ui/notch/NotchFullScreenWatcher.h"

#include "core/async/NextTurn.h"
#include "platform/ScreenWindows.h"

#include <QGuiApplication>
#include <QScreen>

namespace larkspin {

namespace Policy = NotchFullScreenPolicy;

namespace {

using namespace std::chrono_literals;

// Window managers and panels settle a while after a switch: look again then.
constexpr Clock::Duration kFirstRecheck = 800ms;
constexpr Clock::Duration kLastRecheck = 3000ms;

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

NotchFullScreenWatcher::NotchFullScreenWatcher(Services services, QObject* parent)
    : QObject(parent)
    , s_(std::move(services))
{
}

NotchFullScreenWatcher::~NotchFullScreenWatcher()
{
    stop();
}

const char* NotchFullScreenWatcher::kindName(Kind kind)
{
    return Policy::kindName(kind);
}

bool NotchFullScreenWatcher::hidesNotch() const
{
    return Policy::hidesNotch(isEnabled(), kind_, menuBarStays_, menuBarRevealed_);
}

void NotchFullScreenWatcher::start()
{
    if (running_) {
        return;
    }
    running_ = true;
    // Each start makes a new receiver, and the connections and the next-turn call are all bound to
    // it, so stop can drop them together.
    receiver_ = std::make_unique<QObject>();
    if (s_.windows) {
        // Only what can fill a screen: the notch's own window moves and
        // resizes with every change of the pill, and would look again each time.
        connections_ << connect(s_.windows, &ScreenWindows::othersChanged, receiver_.get(), [this] { trigger(); });
        connections_ << connect(s_.windows, &ScreenWindows::currentWorkspaceChanged, receiver_.get(),
                                [this] { trigger(); });
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connections_ << connect(app, &QGuiApplication::screenAdded, receiver_.get(), [this](QScreen* added) {
            watchScreen(added);
            trigger();
        });
        connections_ << connect(app, &QGuiApplication::screenRemoved, receiver_.get(), [this] { trigger(); });
        for (QScreen* each : QGuiApplication::screens()) {
            watchScreen(each);
        }
    }
    // The first look happens at once and schedules no rechecks.
    evaluate(false);
}

void NotchFullScreenWatcher::watchScreen(QScreen* screen)
{
    connections_ << connect(screen, &QScreen::geometryChanged, receiver_.get(), [this] { trigger(); });
    connections_ << connect(screen, &QScreen::availableGeometryChanged, receiver_.get(), [this] { trigger(); });
}

void NotchFullScreenWatcher::stop()
{
    if (!running_) {
        return;
    }
    running_ = false;
    for (const QMetaObject::Connection& c : std::as_const(connections_)) {
        disconnect(c);
    }
    connections_.clear();
    receiver_.reset();
    // The queued call that would clear this may go with receiver_. Left true, it would make every
    // trigger after a restart return early.
    triggered_ = false;
    firstRecheck_.cancel();
    lastRecheck_.cancel();
    stopWatchingPointer();
    // With the kind back at none hidesNotch is false, but onChange is not called: whoever stops
    // the watcher must read the verdict again.
    kind_ = Kind::none;
    menuBarRevealed_ = false;
    menuBarStays_ = false;
}

void NotchFullScreenWatcher::refresh()
{
    evaluate(false);
}

void NotchFullScreenWatcher::trigger()
{
    // A screen's signals come while Qt is still taking the change in: look
    // once it has, on the next turn.
    if (triggered_) {
        return;
    }
    triggered_ = true;
    onNextTurn(receiver_.get(), [this] {
        triggered_ = false;
        evaluate(true);
    });
}

void NotchFullScreenWatcher::evaluate(bool settle)
{
    if (!running_) {
        return;
    }
    const Kind oldKind = kind_;
    // Taken before any field changes, as hidesNotch reads the stored ones.
    const bool oldHides = hidesNotch();
    menuBarStays_ = s_.menuBarStaysInFullScreen && s_.menuBarStaysInFullScreen();
    kind_ = currentKind();
    // The pointer matters only here: a presentation hides the notch whatever the reveal says, and
    // a panel that stays keeps the notch shown over a full-screen workspace.
    if (isEnabled() && kind_ == Kind::space && !menuBarStays_) {
        startWatchingPointer();
        updateReveal();
    } else {
        stopWatchingPointer();
        menuBarRevealed_ = false;
    }
    const bool hides = hidesNotch();
    if (kind_ != oldKind || hides != oldHides) {
        log(QStringLiteral("notch: full screen=%1 hidden=%2").arg(QLatin1String(kindName(kind_)), boolText(hides)));
        onChange();
    }
    // onChange may have stopped the watcher, so running_ is tested again before timers are set.
    // The rechecks pass false and so never schedule more.
    if (settle && running_) {
        firstRecheck_ = s_.clock.after(kFirstRecheck, [this] { evaluate(false); });
        lastRecheck_ = s_.clock.after(kLastRecheck, [this] { evaluate(false); });
    }
}

NotchFullScreenWatcher::Kind NotchFullScreenWatcher::currentKind() const
{
    if (!isEnabled()) {
        return Kind::none;
    }
    const std::optional<NotchScreen> notch = screen();
    if (!notch || !s_.windows) {
        return Kind::none;
    }
    // A list that cannot be read shows nothing full screen.
    const QList<ScreenWindow> listed = s_.windows->list().value_or(QList<ScreenWindow>{});
    Policy::Inputs in;
    in.screen = *notch;
    in.windows = Policy::countedWindows(listed, s_.ownPID);
    in.backdropPID = s_.backdropPID ? s_.backdropPID() : std::nullopt;
    // Read from the unfiltered list, so an active window of this process counts as frontmost. The
    // counted windows leave it out, hence none can match as a presentation then.
    in.frontmostPID = Policy::frontmostPID(listed);
    return Policy::classify(in);
}

void NotchFullScreenWatcher::startWatchingPointer()
{
    if (!s_.pointer || s_.pointer->running()) {
        return;
    }
    s_.pointer->start([this] { pointerMoved(); });
}

void NotchFullScreenWatcher::stopWatchingPointer()
{
    if (s_.pointer && s_.pointer->running()) {
        s_.pointer->stop();
    }
}

void NotchFullScreenWatcher::pointerMoved()
{
    // The enabled setting is asked afresh, since it may have changed after the last evaluation.
    if (!running_ || !isEnabled() || kind_ != Kind::space || menuBarStays_) {
        return;
    }
    const bool oldHides = hidesNotch();
    updateReveal();
    const bool hides = hidesNotch();
    if (hides != oldHides) {
        log(QStringLiteral("notch: menu bar %1 over full screen")
                .arg(menuBarRevealed_ ? QStringLiteral("down") : QStringLiteral("away")));
        onChange();
    }
}

void NotchFullScreenWatcher::updateReveal()
{
    const std::optional<NotchScreen> notch = screen();
    if (!notch || !s_.pointer) {
        menuBarRevealed_ = false;
        return;
    }
    // The old value feeds the new one, so the edge does not flicker. With the screen's top at 0
    // and a 30-point panel, a hidden panel comes down at y 2 or less, then stays until y passes
    // 82; at y 50 the answer depends on what it was before.
    menuBarRevealed_ = Policy::menuBarRevealed(menuBarRevealed_, s_.pointer->location(), *notch, bandFrame());
}

void NotchFullScreenWatcher::log(const QString& message) const
{
    if (s_.log) {
        s_.log(message);
    }
}

} // namespace larkspin
