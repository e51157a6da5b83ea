/*
 * Paints a single walking figure whose pose comes from a crossing object built late, because it
 * needs the timeline's clock. A new trigger is passed to that object, and its crossingChanged
 * signal makes the item refresh its demand for frames and repaint. Each draw then asks it for the
 * pose at the item's current size.
 */
#include "ui/notch/NotchCrossingItem.h"

#include "ui/seasonal/ReindeerFigure.h"

#include <QPainter>

namespace larkspin {

QColor NotchCrossingItem::crossingColor()
{
    return QColor(239, 232, 220);
}

NotchCrossingItem::NotchCrossingItem(QQuickItem* parent)
    : SeasonalDecoration(parent)
{
}

NotchCrossingItem::~NotchCrossingItem() = default;

void NotchCrossingItem::componentComplete()
{
    SeasonalDecoration::componentComplete();
    ensureCrossing();
}

void NotchCrossingItem::ensureCrossing()
{
    // Both componentComplete and setTrigger come here, since a trigger may be set before there is
    // a timeline. Until then trigger_ alone holds it, and the first call that finds a timeline
    // builds the crossing.
    if (crossing_ || !timeline()) {
        return;
    }
    crossing_ = std::make_unique<NotchReindeerCrossing>(timeline()->clock());
    crossing_->setTrigger(trigger_);
    connect(crossing_.get(), &NotchReindeerCrossing::crossingChanged, this, [this] {
        emit crossingChanged();
        refreshFrames();
        update();
    });
}

void NotchCrossingItem::setTrigger(const QString& trigger)
{
    if (trigger_ == trigger) {
        return;
    }
    trigger_ = trigger;
    ensureCrossing();
    if (crossing_) {
        crossing_->setTrigger(trigger);
    }
    emit triggerChanged();
}

void NotchCrossingItem::setReduceMotion(bool value)
{
    if (reduceMotion_ != value) {
        reduceMotion_ = value;
        emit reduceMotionChanged();
        update();
    }
}

void NotchCrossingItem::setFigureHeight(double height)
{
    if (figureHeight_ != height) {
        figureHeight_ = height;
        emit figureHeightChanged();
        update();
    }
}

bool NotchCrossingItem::wantsFrames() const
{
    return running() && crossing();
}

void NotchCrossingItem::draw(QPainter& painter, QSizeF size, double t)
{
    Q_UNUSED(t); // the crossing reads the same clock the frames come from
    if (!crossing_) {
        return;
    }
    // No frame means there is nothing to paint, so the item stays empty.
    const auto frame = crossing_->frame(size, figureHeight_, reduceMotion_);
    if (!frame) {
        return;
    }
    ReindeerFigure::drawFigure(painter, frame->reindeer, frame->legPhase,
                               ReindeerFigure::Look{crossingColor(), std::nullopt, frame->opacity});
}

} // namespace larkspin
