#pragma once

#include "ui/seasonal/SeasonalDecoration.h"

#include <QColor>
#include <QPainterPath>

namespace larkspin {

// A four-pointed star with a soft halo, drawn at the item's size (the
// smaller side). It does not move by itself: the caller varies `twinkle`
// (0 … 1, 1 brightest). The item's own opacity is the sparkle's strength.
// QML: SeasonalSparkle { width; height; color; twinkle; opacity }
class SeasonalSparkle : public SeasonalDecoration {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(double twinkle READ twinkle WRITE setTwinkle NOTIFY lookChanged)

public:
    explicit SeasonalSparkle(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double twinkle() const { return twinkle_; }
    void setTwinkle(double twinkle);

    // The star's intensity for a twinkle level and an opacity.
    static double intensity(double twinkle, double opacity);
    // The thin, concave four-armed star around c of radius r.
    static QPainterPath starPath(QPointF c, double r);
    // A sparkle filling the square `box`, for the decorations that draw one
    // inside their own picture (the gold fill, the rider's trail).
    static void draw(QPainter& painter, const QRectF& box, const QColor& color, double opacity, double twinkle);

signals:
    void lookChanged();

protected:
    void draw(QPainter& painter, QSizeF size, double t) override;
    bool wantsFrames() const override { return false; }

private:
    QColor color_ = Qt::white;
    double twinkle_ = 1.0;
};

} // namespace larkspin
