/*
 * Connects a painted item to a shared timeline and repaints it as frames arrive. Changes to
 * running, timeline, visibility or window all lead to refreshFrames(), which compares what is
 * wanted with the current subscription and subscribes or unsubscribes to match. Each frame stores
 * its time and requests a repaint, and paint() later draws with that stored time.
 */
#include "ui/seasonal/SeasonalDecoration.h"

#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cmath>

namespace larkspin {

SeasonalDecoration::SeasonalDecoration(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAntialiasing(true);
}

SeasonalDecoration::~SeasonalDecoration()
{
    // The timeline holds this item as a client while subscribed, so the item must leave before it
    // is destroyed.
    if (timeline_ && subscribed_) {
        timeline_->unsubscribe(this);
    }
}

void SeasonalDecoration::setRunning(bool running)
{
    if (running_ == running) {
        return;
    }
    running_ = running;
    emit runningChanged();
    refreshFrames();
}

void SeasonalDecoration::setTimeline(SeasonalTimeline* timeline)
{
    if (timeline_ == timeline) {
        return;
    }
    // Leave the old timeline while the pointer still names it; refreshFrames() below then joins
    // the new one if frames are wanted.
    if (timeline_ && subscribed_) {
        timeline_->unsubscribe(this);
        subscribed_ = false;
    }
    disconnect(retiring_);
    timeline_ = timeline;
    if (timeline_) {
        retiring_ = connect(timeline_, &SeasonalTimeline::retiring, this, [this] {
            // Both are cleared first, so refreshFrames() makes no call on the retiring timeline
            // and just returns the item to its still picture.
            subscribed_ = false;
            timeline_ = nullptr;
            refreshFrames();
        });
    }
    refreshFrames();
}

bool SeasonalDecoration::drawableSize(QSizeF size)
{
    // Written so that NaN fails as well as zero and negative sizes.
    return size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height());
}

void SeasonalDecoration::paint(QPainter* painter)
{
    drawInto(*painter, size());
}

void SeasonalDecoration::drawInto(QPainter& painter, QSizeF size)
{
    if (!drawableSize(size)) {
        return;
    }
    // Whatever pen, brush or transform draw() sets is undone for the caller of drawInto().
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    draw(painter, size, t_);
    painter.restore();
}

std::optional<double> SeasonalDecoration::clockNow() const
{
    if (!timeline_) {
        return std::nullopt;
    }
    return timeline_->now();
}

bool SeasonalDecoration::isOnScreen() const
{
    if (!isVisible()) {
        return false;
    }
    // A QML item is shown only in a shown window; one made in C++ to draw
    // outside any window (a test's picture, the benchmark's) counts as shown.
    const QQuickWindow* w = window();
    return w ? w->isVisible() : qmlContext(this) == nullptr;
}

void SeasonalDecoration::refreshFrames()
{
    // A QML item appears once all its properties and its engine's timeline
    // are known.
    if (!isComponentComplete()) {
        return;
    }
    const bool onScreen = isOnScreen();
    if (onScreen != onScreen_) {
        onScreen_ = onScreen;
        // Comes before wantsFrames() is read, because an override may change what that returns,
        // such as by starting a bloom on appearing.
        screenPresenceChanged(onScreen);
    }
    const bool wanted = timeline_ && onScreen && wantsFrames();
    if (wanted && !subscribed_) {
        // Set before the call, so a refreshFrames() reached from within it would not subscribe
        // twice.
        subscribed_ = true;
        timeline_->subscribe(this);
        // Takes the current time at once, so the first picture does not wait at t = 0 for the next
        // frame.
        t_ = timeline_->now();
        emit timeChanged();
        update();
    } else if (!wanted && subscribed_) {
        subscribed_ = false;
        if (timeline_) {
            timeline_->unsubscribe(this);
        }
    }
    // Still: back to the picture of t = 0.
    if (!subscribed_ && t_ != 0) {
        t_ = 0;
        emit timeChanged();
        update();
    }
}

void SeasonalDecoration::timelineFrame(double t)
{
    t_ = t;
    emit timeChanged();
    update();
}

void SeasonalDecoration::componentComplete()
{
    // Must come first: refreshFrames() returns early until the base class marks the component
    // complete.
    QQuickPaintedItem::componentComplete();
    adoptEngineTimeline();
    refreshFrames();
}

void SeasonalDecoration::adoptEngineTimeline()
{
    // A timeline handed in earlier wins over the engine's.
    if (timeline_) {
        return;
    }
    if (auto* found = SeasonalTimeline::of(qmlEngine(this))) {
        setTimeline(found);
    }
}

void SeasonalDecoration::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    // The new window is watched before the refresh below. Both cases matter, since a move between
    // windows may leave the item's own visibility unchanged.
    if (change == ItemSceneChange) {
        watchWindow();
    }
    if (change == ItemVisibleHasChanged || change == ItemSceneChange) {
        refreshFrames();
    }
}

void SeasonalDecoration::watchWindow()
{
    // Without this, the window the item has left would go on triggering refreshes.
    disconnect(windowVisible_);
    if (QQuickWindow* w = window()) {
        windowVisible_ = connect(w, &QWindow::visibleChanged, this, [this] { refreshFrames(); });
    }
}

} // namespace larkspin
