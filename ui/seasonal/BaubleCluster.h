#pragma once

#include "ui/seasonal/SeasonalDecoration.h"

#include <QColor>

#include <array>
#include <vector>

namespace larkspin {

// Up to four glass baubles hanging on threads from the item's top edge, one
// per slot of its width, swinging gently while running. `maxDrop` is the
// height they may take (threads shorten to fit); `baubleScale` sizes balls and
// threads and must be positive.
// QML: BaubleCluster { width; height; running; maxDrop; baubleScale }
class BaubleCluster : public SeasonalDecoration {
    Q_OBJECT
    Q_PROPERTY(double maxDrop READ maxDrop WRITE setMaxDrop NOTIFY inputsChanged)
    Q_PROPERTY(double baubleScale READ baubleScale WRITE setBaubleScale NOTIFY inputsChanged)

public:
    struct Spec {
        std::array<QColor, 3> gradient; // highlight, body, shadow
        double radius = 0;
        double thread = 0;
    };
    struct Placement {
        std::size_t spec = 0;
        double radius = 0; // r
        double thread = 0; // L
        QRectF frame;      // the bauble's own canvas in the item
        double angle = 0;  // degrees about the frame's top middle
    };

    explicit BaubleCluster(QQuickItem* parent = nullptr);

    static const std::vector<Spec>& specs();
    static int count(double width, double scale);
    static std::vector<Placement> placements(double width, double scale, double maxDrop, bool running, double t);
    // One bauble in its own canvas of width w (3.2 r wide, L + 2r + 6 high).
    static void drawBauble(QPainter& painter, const Spec& spec, double width, double radius, double thread);

    double maxDrop() const { return maxDrop_; }
    void setMaxDrop(double drop);
    double baubleScale() const { return scale_; }
    void setBaubleScale(double scale);

signals:
    void inputsChanged();

protected:
    void draw(QPainter& painter, QSizeF size, double t) override;

private:
    double maxDrop_ = 34;
    double scale_ = 1;
};

} // namespace larkspin
