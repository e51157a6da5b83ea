/*
 * Keeps the floating controls row placed by a parent window and decides when its content shows.
 * Attaching places the window, and the parent's move and visibility signals lead back into attach
 * or detach. Showing and fading are separate from that: a timer turns off the model's visible flag
 * once the pointer is away, while the window stays attached and goes on following its parent.
 * Detaching ends the waits, the observers and the window's display together.
 */
#include "ui/chrome/FloatingControlsWindowController.h"

#include "ui/chrome/FloatingRowPolicy.h"
#include "ui/chrome/FloatingRowWindow.h"

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace {

const QString kCategory = QStringLiteral("player");

// Turns seconds into whole milliseconds, so 1.5 becomes 1500. A negative, infinite or NaN value
// becomes no delay, since rounding the latter two to an integer has no defined result.
Clock::Duration delayOf(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0) {
        return Clock::Duration(0);
    }
    return Clock::Duration(std::llround(seconds * 1000));
}

} // namespace

FloatingControlsWindowController::FloatingControlsWindowController(Services services, QObject* parent)
    : QObject(parent)
    , s_(std::move(services))
{
}

FloatingControlsWindowController::~FloatingControlsWindowController()
{
    stopObserving();
}

// Returns true only when the row is in place. A hidden parent starts a wait that attaches later, a
// parent without a screen changes nothing more, and a row that does not fit is detached. Calling
// it again for the same parent is the normal way to move the row.
bool FloatingControlsWindowController::attach(FloatingRowParent& parent)
{
    if (!parent.isVisible()) {
        waitFor(parent);
        return false;
    }
    parentPoll_.cancel();
    const std::optional<FrameRect> screen = parent.screenVisibleFrame();
    if (!screen) {
        return false;
    }
    const FrameRect parentFrame = parent.frame();
    const FrameRect row = FloatingRowPolicy::rowFrame(parentFrame);
    if (!FloatingRowPolicy::fitsOnScreen(row, *screen)) {
        detach();
        return false;
    }
    // The window is made on the first successful placement and then reused; detach only hides it.
    if (!window_) {
        window_ = s_.makeWindow(*this);
    }
    window_->setFrame(row);
    // Only a new parent, or the first attach after a detach, shows the content and starts the hide
    // timer. A repeated attach during a drag just moves the window and leaves a faded row faded.
    if (window_->parentWindow() != &parent) {
        log(QString::asprintf("floating row: attach parent=(%.0f,%.0f %.0fx%.0f) row=(%.0f,%.0f %.0fx%.0f) "
                              "screenVisible=(%.0f,%.0f %.0fx%.0f) level=%d",
                              parentFrame.x, parentFrame.y, parentFrame.width, parentFrame.height, row.x, row.y,
                              row.width, row.height, screen->x, screen->y, screen->width, screen->height,
                              parent.level()));
        window_->setParentWindow(&parent);
        show();
        scheduleHide(firstShowSeconds);
    }
    window_->setLevel(parent.level());
    // The observers are empty after a detach even though parent_ keeps its value, so both are
    // tested. With the same parent they stay, so a move does not replace the connection that
    // reported it.
    if (parent_ != &parent || parentObservers_.empty()) {
        observe(parent);
    }
    parent_ = &parent;
    window_->orderFront();
    return true;
}

// The newest request wins: a later attach or a detach drops this wait.
void FloatingControlsWindowController::waitFor(FloatingRowParent& parent)
{
    parentPoll_.cancel();
    pollParent(QPointer<FloatingRowParent>(&parent), 1);
}

void FloatingControlsWindowController::pollParent(const QPointer<FloatingRowParent>& parent, int test)
{
    // Tests count from 1, each one interval after the last, and the wait ends without a row after
    // parentPolls of them. The guarded pointer covers a parent destroyed in the meantime.
    parentPoll_ = s_.clock.after(parentPollInterval, [this, parent, test] {
        if (!parent) {
            return;
        }
        if (parent->isVisible()) {
            attach(*parent);
        } else if (test < parentPolls) {
            pollParent(parent, test + 1);
        }
    });
}

// X11 windows neither move nor hide with the window they belong to: the row
// follows each move and resize of its parent (a drag, the panel's own
// animation) by attaching again, which also drops it when the parent nears
// the screen's bottom, and goes when its parent hides.
void FloatingControlsWindowController::observe(FloatingRowParent& parent)
{
    stopObserving();
    parentObservers_.push_back(connect(&parent, &FloatingRowParent::frameChanged, this, [this, p = &parent] {
        // A row that has been taken off screen is not brought back by a mere move of its parent.
        if (window_ && window_->isVisible()) {
            attach(*p);
        }
    }));
    parentObservers_.push_back(connect(&parent, &FloatingRowParent::visibilityChanged, this, [this, p = &parent] {
        if (!p->isVisible()) {
            detach();
        }
    }));
}

void FloatingControlsWindowController::stopObserving()
{
    for (const QMetaObject::Connection& connection : parentObservers_) {
        disconnect(connection);
    }
    parentObservers_.clear();
}

void FloatingControlsWindowController::detach()
{
    stopObserving();
    parentPoll_.cancel();
    hideTimer_.cancel();
    model_.setVisible(false);
    if (window_) {
        // Clearing the parent makes the next attach count as new, so the row shows again and gets
        // its first hide delay.
        window_->setParentWindow(nullptr);
        window_->orderOut();
    }
}

void FloatingControlsWindowController::show()
{
    // This drops a pending hide and sets no new one; the row stays shown until scheduleHide is
    // called.
    hideTimer_.cancel();
    if (!model_.visible()) {
        log(QStringLiteral("floating row: shown"));
    }
    model_.setVisible(true);
}

void FloatingControlsWindowController::scheduleHide(double seconds)
{
    const Clock::Duration delay = delayOf(seconds);
    // The end of the delay does not hide the row by itself; the pointer is checked first.
    hideTimer_ = s_.clock.after(delay, [this, delay] { hideIfAway(delay); });
}

void FloatingControlsWindowController::hideIfAway(Clock::Duration delay)
{
    if (pointerNear()) {
        // A hide asked for at once must not ask again on every turn while
        // the pointer rests.
        const Clock::Duration again = std::max(delay, pointerRecheck);
        hideTimer_ = s_.clock.after(again, [this, again] { hideIfAway(again); });
        return;
    }
    log(QStringLiteral("floating row: hidden (fade elapsed, pointer away)"));
    model_.setVisible(false);
}

// Only windows on screen count, so a hidden parent's old frame cannot hold the row open. Without a
// pointer source the answer is false and the row hides when its delay ends.
bool FloatingControlsWindowController::pointerNear() const
{
    std::optional<FrameRect> row;
    std::optional<FrameRect> parent;
    if (window_ && window_->isVisible()) {
        row = window_->frame();
    }
    if (parent_ && parent_->isVisible()) {
        parent = parent_->frame();
    }
    return s_.pointer && FloatingRowPolicy::pointerNear(row, parent, s_.pointer());
}

void FloatingControlsWindowController::log(const QString& message) const
{
    if (s_.log) {
        s_.log(message, kCategory);
    }
}

} // namespace larkspin
