/*
 * Lays out a lyric line and paints it as a wipe that follows a shared clock. Text, font, width and
 * line limit go through relayout, which ends in redrawCopies; opacity, height and pixel ratio need
 * only redrawCopies. Clock frames go through readProgress, which asks for a repaint when the pixel
 * edge moves. updatePaintNode then brings the scene-graph node up to date, drawing the text again
 * only if copiesStale_ is set. edge_ must match the current width and pixel ratio, so redrawCopies
 * works it out afresh.
 */
#include "ui/lyrics/LyricWipeText.h"

#include "ui/lyrics/LyricTextPolicy.h"
#include "ui/lyrics/LyricWipeNode.h"
#include "ui/lyrics/LyricWipeRaster.h"

#include <QQuickWindow>
#include <QTextOption>

#include <cmath>

namespace larkspin {

LyricWipeText::LyricWipeText(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    relayout();
}

LyricWipeText::~LyricWipeText()
{
    // Gives back this item's count, or the clock would keep running for a watcher that is gone;
    // clock_ is null if the clock went first.
    if (watching_ && clock_) {
        clock_->unwatch();
    }
}

void LyricWipeText::setText(const QString& text)
{
    if (text == text_) {
        return;
    }
    text_ = text;
    relayout();
    // The clock may already be at another progress for the new line, and while it is stopped no
    // frame would come to fetch it.
    readProgress();
    emit textChanged();
}

void LyricWipeText::setFont(const QFont& font)
{
    if (font == font_) {
        return;
    }
    font_ = font;
    relayout();
    emit fontChanged();
}

void LyricWipeText::setDimOpacity(double opacity)
{
    if (opacity == dimOpacity_) {
        return;
    }
    dimOpacity_ = opacity;
    redrawCopies();
    emit dimOpacityChanged();
}

void LyricWipeText::setBrightOpacity(double opacity)
{
    if (opacity == brightOpacity_) {
        return;
    }
    brightOpacity_ = opacity;
    redrawCopies();
    emit brightOpacityChanged();
}

void LyricWipeText::setLineLimit(int limit)
{
    // Negative limits become 0, which means no limit, before the comparison, so -1 after 0 counts
    // as no change.
    limit = std::max(0, limit);
    if (limit == lineLimit_) {
        return;
    }
    lineLimit_ = limit;
    relayout();
    emit lineLimitChanged();
}

void LyricWipeText::setClock(LyricWipeClock* clock)
{
    if (clock == clock_) {
        return;
    }
    // The old clock gets its unwatch while clock_ still points to it. Clearing watching_ then lets
    // updateWatching register with the new clock as a fresh start.
    if (watching_ && clock_) {
        clock_->unwatch();
    }
    watching_ = false;
    disconnect(frameConnection_);
    clock_ = clock;
    if (clock_) {
        frameConnection_ = connect(clock_, &LyricWipeClock::frame, this, &LyricWipeText::onFrame);
    }
    updateWatching();
    // Needed even when the item is not watching, so that a new clock's position, or 0 without a
    // clock, shows at once.
    readProgress();
    emit clockChanged();
}

void LyricWipeText::setReduceMotion(bool on)
{
    if (on == reduceMotion_) {
        return;
    }
    reduceMotion_ = on;
    updateWatching();
    // Asked for directly, since switching between the wipe and the bright copy changes the picture
    // even when the edge stays put.
    update();
    emit reduceMotionChanged();
}

void LyricWipeText::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only the width affects wrapping; a new height just needs images of another size.
    if (newGeometry.width() != oldGeometry.width()) {
        relayout();
    } else if (newGeometry.size() != oldGeometry.size()) {
        redrawCopies();
    }
}

void LyricWipeText::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // Another window or pixel ratio changes how many device pixels the copies need, while the
    // layout in points stays valid.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        redrawCopies();
    }
    if (change == ItemSceneChange) {
        // The window being left must no longer drive this item's watching.
        disconnect(windowConnection_);
        if (value.window) {
            windowConnection_ =
                connect(value.window, &QWindow::visibleChanged, this, &LyricWipeText::updateWatching);
        }
        updateWatching();
    } else if (change == ItemVisibleHasChanged) {
        updateWatching();
    }
}

void LyricWipeText::updateWatching()
{
    const bool watch = clock_ && !reduceMotion_ && isVisible() && window() && window()->isVisible();
    // Acting only on a flip keeps watch and unwatch paired, however many of the conditions change
    // in between.
    if (watch == watching_) {
        return;
    }
    watching_ = watch;
    if (watching_) {
        clock_->watch();
        // The song may have moved on while this item was not watching, so the edge catches up
        // without waiting for the first frame.
        readProgress();
    } else if (clock_) {
        clock_->unwatch();
    }
    emit watchingChanged();
}

void LyricWipeText::readProgress()
{
    const double progress = clock_ ? clock_->progress() : 0.0;
    // On an item 300 pixels wide, a step from 0.5 to 0.501 moves each end by 0.3 pixels, from 135
    // and 165 to 135.3 and 165.3, which round to the same columns.
    const LyricWipePolicy::Edge edge = edgeAt(progress);
    // Under a device pixel the frame would look the same: none is drawn.
    if (edge != edge_) {
        progress_ = progress;
        edge_ = edge;
        update();
    }
}

double LyricWipeText::pixelRatio() const
{
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

LyricWipePolicy::Edge LyricWipeText::edgeAt(double progress) const
{
    // The soft edge spans the item's width, as its gradient did.
    return LyricWipePolicy::edgeColumns(LyricWipePolicy::wipeStops(progress), std::max(1.0, width()) * pixelRatio());
}

void LyricWipeText::redrawCopies()
{
    copiesStale_ = true;
    // The same progress falls on other columns once the width or pixel ratio changes, so the edge
    // is placed anew from progress_.
    edge_ = edgeAt(progress_);
    update();
}

void LyricWipeText::onFrame()
{
    if (watching_) {
        readProgress();
    }
}

void LyricWipeText::relayout()
{
    // Read before the layout is cleared, to tell at the end whether the count changed.
    const int before = layout_.lineCount();
    layout_.clearLayout();
    layout_.setText(LyricTextPolicy::displayText(text_));
    layout_.setFont(font_);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);

    // The widest the text would be on one line, for the implicit width.
    layout_.beginLayout();
    QTextLine single = layout_.createLine();
    const double natural = single.isValid() ? single.naturalTextWidth() : 0;
    layout_.endLayout();
    layout_.clearLayout();

    // An item that has no width yet is laid out at its natural width.
    const double lineWidth = width() > 0 ? width() : natural;
    double y = 0;
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (lineLimit_ > 0 && line.lineNumber() + 1 >= lineLimit_) {
            break;
        }
    }
    layout_.endLayout();
    // For an item without a width of its own this can change the width, which comes back here
    // through geometryChange.
    setImplicitWidth(std::ceil(natural));
    setImplicitHeight(std::ceil(y));
    if (layout_.lineCount() != before) {
        emit lineCountChanged();
    }
    redrawCopies();
}

QSGNode* LyricWipeText::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<LyricWipeNode*>(old);
    // With nothing to draw on, the old node is deleted here and null returned, as Qt Quick leaves
    // the node to this method. The stale mark makes the next node get its copies.
    if (width() <= 0 || height() <= 0 || !window()) {
        delete node;
        copiesStale_ = true;
        return nullptr;
    }
    if (!node) {
        node = new LyricWipeNode(*window());
        copiesStale_ = true;
    }
    const double ratio = pixelRatio();
    if (copiesStale_) {
        // Rounded up so that a partly covered last pixel is kept: 100.5 points at ratio 1.5 are
        // 150.75 pixels, drawn as 151.
        const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
        // Kept in bright_ beyond this frame, because later frames cut their edge strips from it.
        bright_ = LyricWipeRaster::drawCopy(layout_, pixels, ratio, brightOpacity_);
        node->setCopies(*window(), LyricWipeRaster::drawCopy(layout_, pixels, ratio, dimOpacity_), bright_, ratio);
        textDraws_ += 2;
        copiesStale_ = false;
    }
    ++paints_;
    if (reduceMotion_) {
        node->showBrightAlone();
        paintedProgress_ = 1;
        return node;
    }
    // An ordinary frame does only this: it moves the cut and makes one narrow strip, with no text
    // drawn.
    node->setEdge(*window(), edge_, LyricWipeRaster::edgeStrip(bright_, edge_));
    paintedProgress_ = progress_;
    return node;
}

} // namespace larkspin
