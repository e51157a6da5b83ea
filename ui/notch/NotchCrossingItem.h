#pragma once

#include "ui/notch/NotchSeasonalMoment.h"
#include "ui/seasonal/SeasonalDecoration.h"

#include <memory>

namespace larkspin {

// The reindeer that walks across the notch pill at Christmas, once per song
// change (fading in and out in place under reduce motion). It takes frames
// only while a crossing runs; between crossings it draws nothing.
// QML: NotchCrossing { trigger; reduceMotion; figureHeight; running }
class NotchCrossingItem : public SeasonalDecoration {
    Q_OBJECT
    Q_PROPERTY(QString trigger READ trigger WRITE setTrigger NOTIFY triggerChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(double figureHeight READ figureHeight WRITE setFigureHeight NOTIFY figureHeightChanged)
    Q_PROPERTY(bool crossing READ crossing NOTIFY crossingChanged)

public:
    // Opaque sRGB (239, 232, 220), without glow.
    static QColor crossingColor();

    explicit NotchCrossingItem(QQuickItem* parent = nullptr);
    ~NotchCrossingItem() override;

    QString trigger() const { return trigger_; }
    void setTrigger(const QString& trigger);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool value);
    double figureHeight() const { return figureHeight_; }
    void setFigureHeight(double height);
    bool crossing() const { return crossing_ && crossing_->isCrossing(); }

signals:
    void triggerChanged();
    void reduceMotionChanged();
    void figureHeightChanged();
    void crossingChanged();

protected:
    void draw(QPainter& painter, QSizeF size, double t) override;
    bool wantsFrames() const override;
    void componentComplete() override;

private:
    // The crossing keeps time on the timeline's clock, known once the item
    // is in its engine.
    void ensureCrossing();

    QString trigger_;
    bool reduceMotion_ = false;
    double figureHeight_ = 13;
    std::unique_ptr<NotchReindeerCrossing> crossing_;
};

} // namespace larkspin
