#pragma once

#include "ui/seasonal/SeasonalDecoration.h"

#include <QPainterPath>

namespace larkspin {

// A small lilac-glowing ghost: a dome, straight sides and a waving hem, two
// eyes. The ghost's frame (callers make it 1.18 times as high as wide) lies
// `margin` points inside the item on every side, room for its glow and its
// dome: place the item `margin` up and left of the frame, 2 × margin larger.
// QML: GhostFigure { width; height }
class GhostFigure : public SeasonalDecoration {
    Q_OBJECT
    Q_PROPERTY(double margin READ margin CONSTANT)

public:
    static constexpr double marginPoints = 7;

    explicit GhostFigure(QQuickItem* parent = nullptr);

    static double margin() { return marginPoints; }

    // The outline in any rectangle; the dome rises above it whenever the
    // width exceeds 0.84 of the height.
    static QPainterPath shape(const QRectF& rect);

protected:
    void draw(QPainter& painter, QSizeF size, double t) override;
    bool wantsFrames() const override { return false; }
};

} // namespace larkspin
