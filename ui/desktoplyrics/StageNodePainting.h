#pragma once

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QTransform>

#include <cstddef>
#include <functional>
#include <vector>

class QPainter;
class QSGNode;
class QSGTexture;

namespace larkspin {

// The image a node's texture was made from (null for one made elsewhere,
// which is then not painted).
using StageImageOf = std::function<QImage(const QSGTexture*)>;

// Folds a value into a running signature of what nodes draw.
void mixSignature(std::size_t& h, std::size_t v);
void mixSignatureReal(std::size_t& h, double v);
void mixSignatureRect(std::size_t& h, const QRectF& r);

// Paints the nodes below `node` as the software renderer paints them: its
// transforms combined down the tree, opacities multiplied, clips to the
// whole points of their rectangles, images and rectangles as it draws them.
void paintStageNodes(QPainter& painter, QSGNode* node, double opacity, const StageImageOf& imageOf);

// A moving layer's nodes painted flat, onto one picture, again and again as
// they change. Most of the changes while a line moves are opacities alone
// (a word lighting up, a soft copy fading, the line fading), and sampling
// every image through its scale again for each is most of what the picture
// costs. So each image or rectangle is kept as a piece: drawn once, at full
// opacity, onto the picture's own pixel grid (only its placement, its clips
// and what it shows make it anew). The picture is then put together from
// the pieces in the nodes' order, each blended at its opacity by whole
// pixels, which gives the colours painting the nodes does: a piece holds
// exactly the samples the painting blends, and the painter applies an
// opacity to them the same way in both (a rectangle's colour, which the
// painting takes its opacity into before it rounds, may come out a level
// apart).
class StageFlatPieces {
public:
    // `flat` cleared and the nodes below `root` painted onto it through
    // `toFlat` (the painter's transform onto it) with `opacity` in them.
    void paint(QImage& flat, const QTransform& toFlat, QSGNode* root, double opacity, const StageImageOf& imageOf);
    // Pieces kept no longer (the layer came to rest).
    void clear();
    // Pieces drawn since the first paint: a count for the tests.
    int piecesDrawn() const;

private:
    struct Piece {
        std::size_t key = 0;
        QImage image;
        QPoint at;
    };
    std::vector<Piece> pieces_;
    int drawn_ = 0;
};

} // namespace larkspin
