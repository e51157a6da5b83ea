// A moving line's nodes put together onto one picture from pieces kept
// between frames, against painting the same nodes anew.
#include "ui/desktoplyrics/StageNodePainting.h"

#include "tests/support/ViewPictures.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGClipNode>
#include <QSGGeometry>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <QSGTransformNode>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace larkspin {
namespace {

// Colours that change from pixel to pixel, with soft edges, so that any
// sample taken elsewhere or blended otherwise shows.
QImage ramp(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const double edge = std::min({x + 1, y + 1, size.width() - x, size.height() - y}) / 3.0;
            const int a = int(255 * std::min(1.0, edge) * (0.4 + 0.6 * x / size.width()));
            image.setPixelColor(x, y, QColor(colour.red(), (colour.green() + 9 * y) % 256, colour.blue(), a));
        }
    }
    return image;
}

// A line as the stage builds one: a soft copy and the words over it, one
// word clipped to its fill, in a scaled and flipped place.
class StageFlatPiecesView : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(64, 64);
        root->appendChildNode(place);
        place->appendChildNode(outer);
        outer->appendChildNode(image(soft, ramp({40, 12}, Qt::red), {1.3, 2.2, 52, 15}, QSGTexture::Linear));
        outer->appendChildNode(wordPlace);
        wordPlace->appendChildNode(wordOpacity);
        wordOpacity->appendChildNode(image(word, ramp({18, 9}, Qt::green), {4.6, 4.1, 20, 10}, QSGTexture::Linear));
        wordOpacity->appendChildNode(clip);
        clip->appendChildNode(image(clipped, ramp({16, 8}, Qt::blue), {25.2, 3.7, 24, 11}, QSGTexture::Nearest));
        rectangle = window.createRectangleNode();
        rectangle->setRect({2.5, 1.5, 10, 3});
        rectangle->setColor(QColor(200, 120, 40, 150));
        outer->appendChildNode(rectangle);

        QMatrix4x4 m;
        m.translate(0.4f, 0.7f);
        m.scale(1.05f, 0.97f);
        place->setMatrix(m);
        outer->setOpacity(0.81);
        wordOpacity->setOpacity(0.63);
        clip->setIsRectangular(true);
        clip->setGeometry(new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4));
        clip->setFlag(QSGNode::OwnsGeometry);
        clip->setClipRect({27, 2, 13, 12});
        toFlat.scale(1.25, -1.25);
        toFlat.translate(-0.6, -17.3);
    }

    QSGImageNode* image(QSGImageNode*& node, const QImage& picture, const QRectF& rect, QSGTexture::Filtering filter)
    {
        QSGTexture* texture = window.createTextureFromImage(picture, QQuickWindow::TextureHasAlphaChannel);
        textures.emplace_back(texture);
        images[texture] = picture;
        node = window.createImageNode();
        node->setTexture(texture);
        node->setRect(rect);
        node->setSourceRect(QRectF(QPointF(0, 0), picture.size()));
        node->setFiltering(filter);
        return node;
    }

    StageImageOf imageOf() const
    {
        return [this](const QSGTexture* t) {
            const auto found = images.find(t);
            return found == images.end() ? QImage() : found->second;
        };
    }

    // The nodes painted anew, as the picture was painted before pieces.
    QImage painted() const
    {
        QImage flat(kFlat, QImage::Format_ARGB32_Premultiplied);
        flat.fill(Qt::transparent);
        QPainter painter(&flat);
        painter.setTransform(toFlat);
        paintStageNodes(painter, root.get(), 0.9, imageOf());
        return flat;
    }

    static constexpr QSize kFlat{72, 28};
    QQuickWindow window;
    std::vector<std::unique_ptr<QSGTexture>> textures;
    std::map<const QSGTexture*, QImage> images;
    // Each node is its parent's: the root takes them all with it.
    std::unique_ptr<QSGNode> root = std::make_unique<QSGNode>();
    QSGTransformNode* place = new QSGTransformNode;
    QSGOpacityNode* outer = new QSGOpacityNode;
    QSGTransformNode* wordPlace = new QSGTransformNode;
    QSGOpacityNode* wordOpacity = new QSGOpacityNode;
    QSGClipNode* clip = new QSGClipNode;
    QSGImageNode* soft = nullptr;
    QSGImageNode* word = nullptr;
    QSGImageNode* clipped = nullptr;
    QSGRectangleNode* rectangle = nullptr;
    QTransform toFlat;
};

// Pixels that show anything.
int shown(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return n;
}

// Frame after frame of one picture: each change, the pieces it draws again,
// and the picture against the nodes painted anew.
TEST_F(StageFlatPiecesView, APictureOfPiecesIsThePaintedOneAndOnlyWhatMovedIsDrawnAgain)
{
    struct Step {
        const char* name;
        std::function<void()> change;
        int drawnAgain;
    };
    QImage other = ramp({18, 9}, Qt::yellow);
    const Step steps[] = {
        {"the first picture", [] {}, 4},
        {"the whole line fading", [&] { outer->setOpacity(0.52); }, 0},
        {"a word lighting up", [&] { wordOpacity->setOpacity(0.97); }, 0},
        {"a word gone", [&] { wordOpacity->setOpacity(0); }, 0},
        {"the word back", [&] { wordOpacity->setOpacity(0.35); }, 0},
        {"the word moving", [&] {
             QMatrix4x4 m;
             m.translate(1.6f, -0.3f);
             wordPlace->setMatrix(m);
         }, 2},
        {"the fill's clip moving on", [&] { clip->setClipRect({27, 2, 17, 12}); }, 1},
        {"the rectangle in another colour", [&] { rectangle->setColor(QColor(20, 220, 90, 90)); }, 1},
        {"a word's image made anew", [&] {
             QSGTexture* texture = window.createTextureFromImage(other, QQuickWindow::TextureHasAlphaChannel);
             textures.emplace_back(texture);
             images[texture] = other;
             word->setTexture(texture);
         }, 1},
        {"the line moving", [&] {
             QMatrix4x4 m;
             m.translate(0.9f, 1.2f);
             m.scale(1.1f, 0.9f);
             place->setMatrix(m);
         }, 4},
    };
    StageFlatPieces pieces;
    QImage flat(kFlat, QImage::Format_ARGB32_Premultiplied);
    for (const Step& step : steps) {
        step.change();
        const int before = pieces.piecesDrawn();
        pieces.paint(flat, toFlat, root.get(), 0.9, imageOf());
        EXPECT_EQ(pieces.piecesDrawn() - before, step.drawnAgain) << step.name;
        const QImage expected = painted();
        // An image's samples blend alike either way; a rectangle's colour
        // takes its opacity in one rounding painted and in two from its
        // piece: a level apart at most.
        EXPECT_LE(test::largestDifference(flat, expected), 1) << step.name;
        EXPECT_GT(shown(expected), 300) << step.name;
    }
}

} // namespace
} // namespace larkspin
