#include "ui/lyrics/LyricWipeText.h"

#include "ui/lyrics/LyricTextPolicy.h"
#include "ui/lyrics/LyricWipePolicy.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QTextOption>

#include <cmath>

namespace larkspin {

namespace {

QColor white(double opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(std::clamp(std::isnan(opacity) ? 0.0 : opacity, 0.0, 1.0)));
    return c;
}

} // namespace

LyricWipeText::LyricWipeText(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    relayout();
}

LyricWipeText::~LyricWipeText()
{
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
    update();
    emit dimOpacityChanged();
}

void LyricWipeText::setBrightOpacity(double opacity)
{
    if (opacity == brightOpacity_) {
        return;
    }
    brightOpacity_ = opacity;
    update();
    emit brightOpacityChanged();
}

void LyricWipeText::setLineLimit(int limit)
{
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
    update();
    emit reduceMotionChanged();
}

void LyricWipeText::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        relayout();
    }
}

void LyricWipeText::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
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
    if (watch == watching_) {
        return;
    }
    watching_ = watch;
    if (watching_) {
        clock_->watch();
        readProgress();
    } else if (clock_) {
        clock_->unwatch();
    }
    emit watchingChanged();
}

void LyricWipeText::readProgress()
{
    const double progress = clock_ ? clock_->progress() : 0.0;
    if (progress != progress_) {
        progress_ = progress;
        update();
    }
}

void LyricWipeText::onFrame()
{
    if (watching_) {
        readProgress();
    }
}

void LyricWipeText::relayout()
{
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
    setImplicitWidth(std::ceil(natural));
    setImplicitHeight(std::ceil(y));
    if (layout_.lineCount() != before) {
        emit lineCountChanged();
    }
    update();
}

void LyricWipeText::paint(QPainter* painter)
{
    ++paints_;
    painter->setRenderHint(QPainter::TextAntialiasing);
    if (reduceMotion_) {
        painter->setPen(white(brightOpacity_));
        layout_.draw(painter, QPointF());
        paintedProgress_ = 1;
        return;
    }
    painter->setPen(white(dimOpacity_));
    layout_.draw(painter, QPointF());

    const LyricWipePolicy::Stops stops = LyricWipePolicy::wipeStops(progress_);
    QLinearGradient gradient(0, 0, std::max(1.0, width()), 0);
    gradient.setColorAt(0, white(brightOpacity_));
    gradient.setColorAt(stops.start, white(brightOpacity_));
    gradient.setColorAt(stops.end, white(0));
    gradient.setColorAt(1, white(0));
    painter->setPen(QPen(QBrush(gradient), 0));
    layout_.draw(painter, QPointF());
    paintedProgress_ = progress_;
}

} // namespace larkspin
