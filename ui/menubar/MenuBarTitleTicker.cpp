/*
 * Shows a song line and, while it is animated and too wide, moves the label's window along it with
 * one timer at a time. show() lays the line out and emits the first label; schedule() asks the
 * policy for the next position and the wait, and the timer's callback moves there and schedules
 * again. A new line, a change of animation and clear() cancel the timer first, so a pending step
 * cannot move the wrong text.
 */
#include "ui/menubar/MenuBarTitleTicker.h"

#include <QPointer>

namespace larkspin {

MenuBarTitleTicker::MenuBarTitleTicker(Clock& clock, QObject* parent)
    : QObject(parent)
    , clock_(clock)
{
}

MenuBarTitleTicker::~MenuBarTitleTicker() = default;

void MenuBarTitleTicker::show(const QString& line, const std::optional<QString>& glyph, double budget,
                              const MenuBarTickerPolicy::Measure& measure, bool animated)
{
    // The measure is not compared: with the same line, glyph and budget, a new one takes effect
    // only after clear(). An empty line has no starts and is laid out again each time.
    if (line == line_ && glyph == glyph_ && budget == budget_ && !tape_.starts.isEmpty()) {
        setAnimated(animated);
        return;
    }
    timer_.cancel();
    line_ = line;
    glyph_ = glyph;
    budget_ = budget;
    tape_ = MenuBarTickerPolicy::tape(line, glyph, budget, measure);
    guide_ = MenuBarTickerPolicy::guide(tape_, measure);
    animated_ = animated;
    firstRound_ = true;
    first_ = 0;
    label_ = MenuBarTickerPolicy::label(tape_, 0);
    emit labelChanged(label_, guide_);
    schedule();
}

void MenuBarTitleTicker::setAnimated(bool animated)
{
    if (animated == animated_) {
        return;
    }
    animated_ = animated;
    timer_.cancel();
    // Stopped, the label shows the line's start; started again, the line
    // waits the start delay there as a new one does.
    firstRound_ = true;
    moveTo(0);
    schedule();
}

void MenuBarTitleTicker::clear()
{
    timer_.cancel();
    tape_ = {};
    line_.clear();
    glyph_.reset();
    budget_ = -1;
    first_ = 0;
    label_.clear();
    guide_.clear();
}

void MenuBarTitleTicker::moveTo(qsizetype first)
{
    first_ = first;
    const QString label = MenuBarTickerPolicy::label(tape_, first);
    if (label != label_) {
        label_ = label;
        emit labelChanged(label_, guide_);
    }
}

void MenuBarTitleTicker::schedule()
{
    if (!animated_ || !tape_.ticks) {
        return;
    }
    const auto step = MenuBarTickerPolicy::step(tape_, first_, firstRound_);
    const QPointer<MenuBarTitleTicker> self(this);
    const qsizetype next = step.next;
    timer_ = clock_.after(step.wait, [self, next] {
        if (!self) {
            return;
        }
        // Cleared before the next schedule(), so that coming round to character 0 waits the end
        // hold, not the start delay.
        self->firstRound_ = false;
        self->moveTo(next);
        self->schedule();
    });
}

} // namespace larkspin
