#pragma once

#include "ui/seasonal/SeasonalDecoration.h"

namespace larkspin {

// The New Year seek fill: a gold capsule over the played part of the track
// with a twinkling sparkle on its end (hidden while the knob shows there).
// The capsule's leading end sits `bleed` points inside the item, so its glow
// and the sparkle fit: callers place the item `bleed` points left of the
// track, `2 × bleed` wider than it and at least 11 points high, centred on
// the track. `running` twinkles the sparkle.
// QML: GoldSeekFill { fillWidth; thickness; knobShowing; running }
class GoldSeekFill : public SeasonalDecoration {
    Q_OBJECT
    Q_PROPERTY(double fillWidth READ fillWidth WRITE setFillWidth NOTIFY inputsChanged)
    Q_PROPERTY(double thickness READ thickness WRITE setThickness NOTIFY inputsChanged)
    Q_PROPERTY(bool knobShowing READ knobShowing WRITE setKnobShowing NOTIFY inputsChanged)
    Q_PROPERTY(double bleed READ bleed CONSTANT)

public:
    struct Geometry {
        QRectF capsule;
        QRectF sparkle;
        double sparkleOpacity = 1;
        double twinkle = 1;
    };

    static constexpr double bleedPoints = 6;
    static constexpr double sparkleSide = 11;

    explicit GoldSeekFill(QQuickItem* parent = nullptr);

    // In the item's coordinates, the track starting at x = bleed and centred
    // at height `centreY`.
    static Geometry geometry(double fillWidth, double thickness, bool knobShowing, bool twinkling, double centreY,
                             double t);

    double fillWidth() const { return fillWidth_; }
    void setFillWidth(double width);
    double thickness() const { return thickness_; }
    void setThickness(double thickness);
    bool knobShowing() const { return knobShowing_; }
    void setKnobShowing(bool showing);
    static double bleed() { return bleedPoints; }

signals:
    void inputsChanged();

protected:
    void draw(QPainter& painter, QSizeF size, double t) override;
    bool wantsFrames() const override { return running() && !knobShowing_; }

private:
    double fillWidth_ = 0;
    double thickness_ = 2;
    bool knobShowing_ = false;
};

} // namespace larkspin
