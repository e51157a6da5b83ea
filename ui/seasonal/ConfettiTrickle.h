#pragma once

#include "ui/seasonal/SeasonalDecoration.h"

#include <QColor>

#include <vector>

namespace larkspin {

// A few pieces of gold confetti falling, swaying and spinning in a loop
// through the item; still at their starting places while not running. At
// most 12 pieces whatever `count` asks. The item's opacity is the overall
// opacity factor.
// QML: ConfettiTrickle { width; height; count; seed; running; scale; speed }
class ConfettiTrickle : public SeasonalDecoration {
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY inputsChanged)
    Q_PROPERTY(int seed READ seed WRITE setSeed NOTIFY inputsChanged)
    Q_PROPERTY(double pieceScale READ pieceScale WRITE setPieceScale NOTIFY inputsChanged)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY inputsChanged)

public:
    enum class Shape { strip, curl, dot };
    struct Piece {
        QPointF position;
        double angle = 0; // radians
        QColor color;
        double alpha = 0;
        Shape shape = Shape::strip;
        QSizeF stripSize;     // strip
        double curlLength = 0;  // curl
        double dotDiameter = 0; // dot
    };

    static constexpr int maxPieces = 12;

    explicit ConfettiTrickle(QQuickItem* parent = nullptr);

    static std::vector<QColor> golds();
    static std::vector<Piece> pieces(QSizeF size, int count, std::int64_t seed, bool running, double scale,
                                     double speed, double opacity, double t);

    int count() const { return count_; }
    void setCount(int count);
    int seed() const { return seed_; }
    void setSeed(int seed);
    // `scale` in QML is the item's own transform; this is the pieces' size factor.
    double pieceScale() const { return scale_; }
    void setPieceScale(double scale);
    double speed() const { return speed_; }
    void setSpeed(double speed);

signals:
    void inputsChanged();

protected:
    void draw(QPainter& painter, QSizeF size, double t) override;

private:
    void changed();

    int count_ = 0;
    int seed_ = 0;
    double scale_ = 1;
    double speed_ = 0;
};

} // namespace larkspin
