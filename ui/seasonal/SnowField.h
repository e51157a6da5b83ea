#pragma once

#include "ui/seasonal/SeasonalDecoration.h"

#include <QVariantList>

#include <vector>

namespace larkspin {

// Softly glowing snowflakes in three depths that drift down and sway through
// the item, none drawn within 3 points of an `avoid` rectangle (in the
// item's coordinates). `strength` scales every flake's opacity.
// QML: SnowField { width; height; count; seed; avoid: [Qt.rect(…)]; running; strength }
class SnowField : public SeasonalDecoration {
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY inputsChanged)
    Q_PROPERTY(int seed READ seed WRITE setSeed NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList avoid READ avoid WRITE setAvoid NOTIFY inputsChanged)
    Q_PROPERTY(double strength READ strength WRITE setStrength NOTIFY inputsChanged)

public:
    struct Flake {
        QPointF centre;
        double radius = 0; // r; the glow reaches 2.4 r
        double alpha = 0;
        bool near = false; // the near layer also draws a solid core
    };

    explicit SnowField(QQuickItem* parent = nullptr);

    static std::vector<Flake> flakes(QSizeF size, int count, std::int64_t seed, const std::vector<QRectF>& avoid,
                                     double strength, double t);

    int count() const { return count_; }
    void setCount(int count);
    int seed() const { return seed_; }
    void setSeed(int seed);
    QVariantList avoid() const;
    void setAvoid(const QVariantList& rects);
    double strength() const { return strength_; }
    void setStrength(double strength);

signals:
    void inputsChanged();

protected:
    void draw(QPainter& painter, QSizeF size, double t) override;

private:
    int count_ = 0;
    int seed_ = 0;
    std::vector<QRectF> avoid_;
    double strength_ = 1;
};

} // namespace larkspin
