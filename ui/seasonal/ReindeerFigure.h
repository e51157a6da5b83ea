#pragma once

#include "ui/seasonal/SeasonalDecoration.h"

#include <QColor>
#include <QPainterPath>
#include <QTransform>

#include <optional>
#include <vector>

namespace larkspin {

// The reindeer drawing, facing right: a body from fixed path data, seven
// antler strokes and four legs that step with `legPhase`. It fills as much of
// its item as a 92 × 120 box allows, centred and standing on the bottom
// edge. The item's opacity is the figure's.
// QML: ReindeerFigure { width; height; color; glowColor (transparent: none);
//                       walking (false: legs at rest); legPhase (radians) }
class ReindeerFigure : public SeasonalDecoration {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(QColor glowColor READ glowColor WRITE setGlowColor NOTIFY lookChanged)
    Q_PROPERTY(bool walking READ walking WRITE setWalking NOTIFY lookChanged)
    Q_PROPERTY(double legPhase READ legPhase WRITE setLegPhase NOTIFY lookChanged)

public:
    struct Fit {
        double scale = 0;
        QPointF offset; // where the 92 × 120 box's top-left lands
    };
    struct Leg {
        QPointF hip;
        QPointF knee;
        QPointF hoof;
        double width = 0;
        double phase = 0;
    };
    struct LegPose {
        double angle = 0; // radians about the hip
        double lift = 0;  // design units up, before turning
    };
    struct Stroke {
        QPainterPath path;
        double width = 0;
    };
    struct Look {
        QColor color;
        std::optional<QColor> glow;
        double opacity = 1;
    };

    explicit ReindeerFigure(QQuickItem* parent = nullptr);

    static Fit fit(QSizeF size);
    // Design space to the item's, the figure's own shift included.
    static QTransform designTransform(QSizeF size);
    static const std::vector<Leg>& legs();
    static LegPose legPose(const Leg& leg, std::optional<double> legPhase);
    static QPainterPath legPath(const Leg& leg, std::optional<double> legPhase);
    // Parsed once, on first use.
    static const QPainterPath& body();
    static const std::vector<Stroke>& antlers();
    // The whole figure into `box` of a painter, for the decorations that draw
    // one inside their own picture (the seek-bar rider, the notch crossing).
    static void drawFigure(QPainter& painter, const QRectF& box, std::optional<double> legPhase, const Look& look);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QColor glowColor() const { return glow_; }
    void setGlowColor(const QColor& color);
    bool walking() const { return walking_; }
    void setWalking(bool walking);
    double legPhase() const { return legPhase_; }
    void setLegPhase(double phase);

signals:
    void lookChanged();

protected:
    void draw(QPainter& painter, QSizeF size, double t) override;
    bool wantsFrames() const override { return false; }

private:
    void changed();

    QColor color_ = Qt::white;
    QColor glow_ = Qt::transparent;
    bool walking_ = false;
    double legPhase_ = 0;
};

} // namespace larkspin
