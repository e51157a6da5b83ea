#pragma once

#include "ui/seasonal/SeasonalDecoration.h"

#include <optional>

namespace larkspin {

// The reindeer that rides the seek bar: stepping, bobbing and twinkling its
// two trail sparkles while `running` (music plays, no reduce motion); still,
// legs straight and sparkles half bright otherwise. The figure's frame is
// 0.7667 × riderHeight by riderHeight; the item is larger, for the trail to
// its left and the bob above: the frame's top-left lies at (figureX, figureY)
// in the item, which sizes itself (implicitWidth, implicitHeight).
// QML: SeekReindeer { riderHeight; running; showsTrail }
class SeekReindeer : public SeasonalDecoration {
    Q_OBJECT
    Q_PROPERTY(double riderHeight READ riderHeight WRITE setRiderHeight NOTIFY riderHeightChanged)
    Q_PROPERTY(bool showsTrail READ showsTrail WRITE setShowsTrail NOTIFY showsTrailChanged)
    Q_PROPERTY(double figureX READ figureX NOTIFY riderHeightChanged)
    Q_PROPERTY(double figureY READ figureY NOTIFY riderHeightChanged)

public:
    struct Pose {
        std::optional<double> legPhase;
        double bob = 0; // points up
        double trailTwinkle[2] = {0.6, 0.6};
    };
    struct Trail {
        QRectF box;
        double opacity = 0;
    };

    static constexpr double widthPerHeight = 92.0 / 120.0;

    explicit SeekReindeer(QQuickItem* parent = nullptr);

    static Pose pose(double height, bool walking, double t);
    // The two sparkles' squares, relative to the figure frame's top-left.
    static std::vector<Trail> trail(double height);

    double riderHeight() const { return height_; }
    void setRiderHeight(double height);
    bool showsTrail() const { return showsTrail_; }
    void setShowsTrail(bool shows);
    double figureX() const;
    double figureY() const;

signals:
    void riderHeightChanged();
    void showsTrailChanged();

protected:
    void draw(QPainter& painter, QSizeF size, double t) override;

private:
    double height_ = 14;
    bool showsTrail_ = false;
};

} // namespace larkspin
