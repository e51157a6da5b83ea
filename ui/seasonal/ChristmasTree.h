#pragma once

#include "ui/seasonal/SeasonalDecoration.h"

#include <QPainterPath>

namespace larkspin {

// A small tree with a star, garlands and ten lights that twinkle while
// running; it keeps its 60 × 80 proportions, centred and standing on the
// item's bottom edge.
// QML: ChristmasTree { width; height; running }
class ChristmasTree : public SeasonalDecoration {
    Q_OBJECT

public:
    struct Light {
        QPointF centre;
        QColor color;
    };
    struct LightLevel {
        double level = 1; // v
        double glow = 0.6; // G
    };

    explicit ChristmasTree(QQuickItem* parent = nullptr);

    // The uniform scale and the design box's top-left in a frame.
    static double scale(QSizeF size);
    static QPointF origin(QSizeF size);
    static const std::vector<Light>& lights();
    static LightLevel lightLevel(int i, bool running, double t);
    // A five-pointed star starting straight up, clockwise on screen.
    static QPainterPath starPath(QPointF centre, double radius);

protected:
    void draw(QPainter& painter, QSizeF size, double t) override;
};

} // namespace larkspin
