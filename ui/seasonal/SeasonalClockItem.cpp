/*
 * Tracks whether an undrawn item is on screen and which timeline it takes its clock from, and
 * tells the subclass when either changes. Scene, visibility and window changes all lead to
 * refresh(), which reports a change of presence once. Nothing is reported before the component is
 * complete.
 */
#include "ui/seasonal/SeasonalClockItem.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace larkspin {

SeasonalClockItem::SeasonalClockItem(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void SeasonalClockItem::setTimeline(SeasonalTimeline* timeline)
{
    if (timeline_ == timeline) {
        return;
    }
    disconnect(retiring_);
    timeline_ = timeline;
    if (timeline_) {
        // The pointer is cleared before clockChanged(), so the subclass finds clock() null and
        // cannot start a timer on the retiring timeline.
        retiring_ = connect(timeline_, &SeasonalTimeline::retiring, this, [this] {
            timeline_ = nullptr;
            clockChanged();
        });
    }
    if (isComponentComplete()) {
        clockChanged();
        refresh();
    }
}

void SeasonalClockItem::componentComplete()
{
    QQuickItem::componentComplete();
    if (!timeline_) {
        // The base call above has marked the component complete, so a timeline found here is
        // announced through clockChanged() at once.
        setTimeline(SeasonalTimeline::of(qmlEngine(this)));
    }
    refresh();
}

void SeasonalClockItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        disconnect(windowVisible_);
        if (QQuickWindow* w = window()) {
            windowVisible_ = connect(w, &QWindow::visibleChanged, this, [this] { refresh(); });
        }
    }
    if (change == ItemVisibleHasChanged || change == ItemSceneChange) {
        refresh();
    }
}

void SeasonalClockItem::refresh()
{
    if (!isComponentComplete()) {
        return;
    }
    // A QML item is shown only in a shown window; one made in C++ outside
    // any window (a test's) counts as shown.
    const QQuickWindow* w = window();
    const bool shown = isVisible() && (w ? w->isVisible() : qmlContext(this) == nullptr);
    if (shown != onScreen_) {
        // Stored before the signal, so handlers that read onScreen() get the new value.
        onScreen_ = shown;
        emit onScreenChanged();
        presenceChanged();
    }
}

} // namespace larkspin
