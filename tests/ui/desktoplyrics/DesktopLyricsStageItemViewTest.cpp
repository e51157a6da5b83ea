// The stage item drawing layer trees with the software scene graph, its
// frames driven by a manual clock.
#include "ui/desktoplyrics/DesktopLyricsStageItem.h"
#include "ui/desktoplyrics/DesktopLyricsStageScene.h"

#include "core/async/ManualClock.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QPolygonF>
#include <QSGImageNode>
#include <QTransform>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <tuple>
#include <vector>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 200;
constexpr int kHeight = 100;

LayerPtr layerAt(const QRectF& frame, const QColor& colour = QColor())
{
    LayerPtr layer = LayerNode::create();
    layer->setFrame(frame);
    layer->backgroundColour = colour;
    return layer;
}

// A stack over the whole stage seen in perspective from `eye` points in
// front of its centre, as the depth look sees its lines.
LayerPtr depthStack(float eye)
{
    LayerPtr stack = layerAt({0, 0, kWidth, kHeight});
    stack->anchorPoint = {0, 0};
    stack->setFrame({0, 0, kWidth, kHeight});
    QMatrix4x4 perspective;
    perspective(3, 2) = -1.0f / eye;
    QMatrix4x4 depth;
    depth.translate(kWidth / 2.0f, kHeight / 2.0f);
    depth *= perspective;
    depth.translate(-kWidth / 2.0f, -kHeight / 2.0f);
    stack->sublayerTransform = depth;
    return stack;
}

// Top half red, bottom half blue; left half opaque, right half clear when `halves`.
QImage twoBands(QSize size, bool halves = false)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const int w = halves ? size.width() / 2 : size.width();
    p.fillRect(0, 0, w, size.height() / 2, Qt::red);
    p.fillRect(0, size.height() / 2, w, size.height() - size.height() / 2, Qt::blue);
    return image;
}

QImage opaque(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

class StageItemView : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(kWidth, kHeight);
        window.setColor(Qt::black);
        item.setParentItem(window.contentItem());
        item.setSize(QSizeF(kWidth, kHeight));
        root->bounds = QRectF(0, 0, kWidth, kHeight);
        item.setRoot(root);
    }

    // One frame now, as the window system would ask for it, and the GUI
    // thread's turn after it.
    QImage frame()
    {
        QImage image = window.grabWindow();
        QCoreApplication::processEvents();
        return image;
    }

    // What a stage item of its own, in a window of its own, first draws of
    // `stage`: a picture painted only once, nothing kept from frames before.
    QImage firstFrameOf(const LayerPtr& stage)
    {
        QQuickWindow other;
        other.resize(kWidth, kHeight);
        other.setColor(Qt::black);
        DesktopLyricsStageItem otherItem(clock, media, other.contentItem());
        otherItem.setSize(QSizeF(kWidth, kHeight));
        otherItem.setRoot(stage);
        (void)other.grabWindow();
        return other.grabWindow();
    }

    // Advances the clock by `step` and answers whether the item asked for a frame.
    bool askedAfter(std::chrono::milliseconds step)
    {
        const int before = item.framesAsked();
        clock.advance(step);
        return item.framesAsked() > before;
    }

    // Draws `count` frames, each asked for `apart` after the one before and
    // not a millisecond sooner.
    void expectFramesApart(std::chrono::milliseconds apart, int count)
    {
        for (int i = 0; i < count; ++i) {
            EXPECT_FALSE(askedAfter(apart - 1ms)) << "frame " << i;
            EXPECT_TRUE(askedAfter(1ms)) << "frame " << i;
            frame();
        }
    }

    ManualClock clock;
    MediaClock media{clock};
    QQuickWindow window;
    DesktopLyricsStageItem item{clock, media};
    LayerPtr root = LayerNode::create();
};

// Channels of the pixel at (x, y) of the image, y down.
QColor at(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

MATCHER_P2(NearColour, expected, tolerance, "")
{
    const QColor c = arg;
    const bool near = std::abs(c.red() - expected.red()) <= tolerance && std::abs(c.green() - expected.green()) <= tolerance
                      && std::abs(c.blue() - expected.blue()) <= tolerance;
    if (!near)
        *result_listener << "is " << c.red() << "," << c.green() << "," << c.blue();
    return near;
}

TEST_F(StageItemView, DrawsEachKindOfLayerWhereTheTreeSays)
{
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    const QColor black(0, 0, 0);
    const QColor green(0, 255, 0);
    struct Probe {
        QPoint pixel; // y down, in the window
        QColor colour;
    };
    struct Case {
        const char* name;
        std::function<void(LayerNode&)> build;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"a background colour, y up",
         [&](LayerNode& r) { r.addChild(layerAt({10, 10, 50, 30}, red)); },
         {{{35, 75}, red}, {{35, 25}, black}}},
        {"an image's first row at the layer's top",
         [&](LayerNode& r) {
             LayerPtr l = layerAt({100, 20, 80, 60});
             l->contents = twoBands({8, 8});
             r.addChild(l);
         },
         {{{140, 30}, red}, {{140, 70}, blue}}},
        {"the contents rectangle picks the image's left half, stretched over the bounds",
         [&](LayerNode& r) {
             LayerPtr l = layerAt({0, 0, 200, 100});
             l->contents = twoBands({16, 8}, true);
             l->contentsRect = QRectF(0, 0, 0.5, 1);
             r.addChild(l);
         },
         {{{150, 25}, red}, {{150, 75}, blue}}},
        {"a clip to the bounds cuts what sticks out",
         [&](LayerNode& r) {
             LayerPtr clip = layerAt({0, 0, 100, 100});
             clip->masksToBounds = true;
             clip->addChild(layerAt({50, 0, 100, 100}, green));
             r.addChild(clip);
         },
         {{{90, 50}, green}, {{110, 50}, black}}},
        {"hidden layers and their children draw nothing; opacity halves",
         [&](LayerNode& r) {
             LayerPtr hidden = layerAt({0, 0, 100, 100}, red);
             hidden->hidden = true;
             hidden->addChild(layerAt({0, 0, 100, 100}, green));
             r.addChild(hidden);
             LayerPtr half = layerAt({100, 0, 100, 100}, QColor(255, 255, 255));
             half->model.opacity = 0.5;
             r.addChild(half);
         },
         {{{50, 50}, black}, {{150, 50}, QColor(128, 128, 128)}}},
        {"a layer placed at no number, or turned by one, draws nothing; its siblings do",
         [&](LayerNode& r) {
             LayerPtr lost = layerAt({0, 0, 100, 100}, red);
             lost->model.positionY = std::numeric_limits<double>::quiet_NaN();
             r.addChild(lost);
             LayerPtr turned = layerAt({0, 0, 100, 100}, red);
             turned->model.transform.rotationX = std::numeric_limits<double>::infinity();
             r.addChild(turned);
             r.addChild(layerAt({100, 0, 100, 100}, green));
         },
         {{{50, 50}, black}, {{150, 50}, green}}},
        {"a soft copy: the colour seen through the mask's image",
         [&](LayerNode& r) {
             LayerPtr soft = layerAt({0, 0, 200, 100}, green);
             soft->mask = layerAt({0, 0, 200, 100});
             soft->mask->contents = twoBands({16, 8}, true);
             r.addChild(soft);
         },
         {{{50, 50}, green}, {{150, 50}, black}}},
        {"a round dot is clear at its corners",
         [&](LayerNode& r) {
             LayerPtr dot = layerAt({50, 0, 100, 100}, red);
             dot->cornerRadius = 50;
             r.addChild(dot);
         },
         {{{100, 50}, red}, {{53, 3}, black}, {{146, 96}, black}}},
        {"a radial gradient: its first colour at the centre, clear at the edge",
         [&](LayerNode& r) {
             LayerPtr wash = layerAt({0, 0, 200, 100});
             wash->gradient = LayerGradient{LayerGradient::Kind::radial, {0, 0.42, 0.72, 1}, {0.5, 0.5}, {1, 1}};
             wash->model.gradientColours = {blue, blue, QColor(0, 0, 255, 100), QColor(0, 0, 255, 0)};
             r.addChild(wash);
         },
         {{{100, 50}, blue}, {{2, 50}, black}, {{100, 1}, black}}},
        {"a lift toward the eye under the parent's perspective draws larger",
         [&](LayerNode& r) {
             LayerPtr stack = depthStack(300);
             LayerPtr line = layerAt({80, 40, 40, 20}, red);
             line->model.transform.translationZ = 150; // twice the size
             stack->addChild(line);
             r.addChild(stack);
         },
         {{{100, 50}, red}, {{65, 50}, red}, {{135, 50}, red}, {{100, 32}, red}, {{55, 50}, black}}},
    };
    for (const Case& c : cases) {
        root = LayerNode::create();
        root->bounds = QRectF(0, 0, kWidth, kHeight);
        c.build(*root);
        item.setRoot(root);
        const QImage image = frame();
        for (const Probe& p : c.probes)
            EXPECT_THAT(at(image, p.pixel.x(), p.pixel.y()), NearColour(p.colour, 40))
                << c.name << " at " << p.pixel.x() << "," << p.pixel.y();
    }
}

TEST_F(StageItemView, AWordFillShowsTheGlyphsInTheFillColourUpToItsFeather)
{
    // A 200-point piece whose gradient is solid for 100 points, fades over 40
    // and is clear after; slid 20 points right of the piece's left edge
    // from -240, so the solid part ends at 120 and the feather at 160.
    LayerPtr fillHolder = layerAt({0, 0, 200, 100});
    fillHolder->mask = layerAt({0, 0, 200, 100});
    fillHolder->mask->contents = opaque({20, 10});
    LayerPtr gradient = LayerNode::create();
    gradient->anchorPoint = {0, 0};
    gradient->bounds = QRectF(0, 0, 240, 100);
    gradient->gradient = LayerGradient{LayerGradient::Kind::axial, {0, 100.0 / 240, 140.0 / 240, 1}, {0, 0.5}, {1, 0.5}};
    const QColor fill(255, 200, 0);
    gradient->model.gradientColours = {fill, fill, QColor(255, 200, 0, 0), QColor(255, 200, 0, 0)};
    gradient->model.positionX = 20;
    fillHolder->addChild(gradient);
    root->addChild(fillHolder);
    item.treeChanged();

    QImage image = frame();
    EXPECT_THAT(at(image, 10, 50), NearColour(QColor(0, 0, 0), 10)) << "left of the gradient";
    EXPECT_THAT(at(image, 60, 50), NearColour(fill, 10)) << "the solid part";
    EXPECT_THAT(at(image, 140, 50), NearColour(QColor(128, 100, 0), 10)) << "the feather";
    EXPECT_THAT(at(image, 180, 50), NearColour(QColor(0, 0, 0), 10)) << "past the feather";

    // Half-way through a slide 40 points to the right: as presented now.
    Animation slide = Animation::basic(LayerProperty::positionX, 20, 60);
    slide.begin = media.now();
    slide.duration = 1;
    gradient->addAnimation(QStringLiteral("fill"), slide);
    item.treeChanged();
    clock.advance(500ms);
    image = frame();
    EXPECT_THAT(at(image, 30, 50), NearColour(QColor(0, 0, 0), 10)) << "the left edge moved with it";
    EXPECT_THAT(at(image, 130, 50), NearColour(fill, 10));
    EXPECT_THAT(at(image, 160, 50), NearColour(QColor(128, 100, 0), 10));
    EXPECT_THAT(at(image, 190, 50), NearColour(QColor(0, 0, 0), 10));
}

Animation opacityRun(double begin, double duration, double rate)
{
    Animation a = Animation::basic(LayerProperty::opacity, 0, 1);
    a.begin = begin;
    a.duration = duration;
    a.frameRate = {10, float(rate), float(rate)};
    return a;
}

TEST_F(StageItemView, FramesComeOnlyWhileSomethingMovesAtTheHighestPreferredRate)
{
    LayerPtr dot = layerAt({0, 0, 10, 10}, Qt::white);
    root->addChild(dot);
    frame();
    EXPECT_EQ(clock.pendingTimers(), 0u) << "a still stage asks for no frame";
    EXPECT_FALSE(askedAfter(10s));

    // Two runs at 30 and 20 frames a second: 30 it is, until 0.1 s.
    dot->addAnimation(QStringLiteral("a"), opacityRun(media.now(), 0.1, 30));
    root->addAnimation(QStringLiteral("b"), opacityRun(media.now(), 0.05, 20));
    item.treeChanged();
    frame();
    expectFramesApart(33ms, 3);
    // 0.099 s: the last frame before the end, then the frame at its end.
    EXPECT_TRUE(askedAfter(33ms));
    frame();
    EXPECT_EQ(desktopLyricsAnimationCount(*root), 0) << "ended animations leave the tree";
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_FALSE(askedAfter(10s)) << "nothing after the end";
}

// The suite draws with the software renderer: a line change's 30 to 60
// frames a second come 30 times a second.
TEST_F(StageItemView, UnderTheSoftwareRendererAFastAnimationIsDrawnAtThirtyFramesASecond)
{
    Animation change = opacityRun(media.now(), 0.2, 60);
    change.frameRate.minimum = 30;
    root->addAnimation(QStringLiteral("change"), change);
    item.treeChanged();
    frame();
    expectFramesApart(33ms, 3);
}

TEST_F(StageItemView, AWaitingAnimationWakesTheStageWhenItBegins)
{
    Animation later = opacityRun(media.now() + 0.5, 0.2, 30);
    later.fillBackwards = true;
    root->addAnimation(QStringLiteral("later"), later);
    item.treeChanged();
    frame();
    EXPECT_FALSE(askedAfter(499ms));
    EXPECT_TRUE(askedAfter(1ms));
    frame();
    EXPECT_TRUE(askedAfter(33ms)) << "running now";
}

TEST_F(StageItemView, ACompletionRunsOnTheGuiThreadAtTheFrameAfterItsEnd)
{
    LayerPtr line = layerAt({0, 0, 10, 10}, Qt::white);
    root->addChild(line);
    QThread* ranOn = nullptr;
    int runs = 0;
    Animation retire = opacityRun(media.now(), 0.05, 30);
    retire.completion = [&](bool finished) {
        ++runs;
        ranOn = QThread::currentThread();
        EXPECT_TRUE(finished);
        line->removeFromParent();
        item.treeChanged();
    };
    line->addAnimation(QStringLiteral("retire"), retire);
    item.treeChanged();
    frame();
    clock.advance(33ms);
    frame();
    EXPECT_EQ(runs, 0) << "0.033 s: still running";
    clock.advance(33ms);
    frame();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(root->children().empty());
    EXPECT_THAT(at(frame(), 5, 95), NearColour(QColor(0, 0, 0), 10)) << "the retired line is gone";
}

TEST_F(StageItemView, AFadeDrawsThePicturesOldChildrenOverTheNewOnesUntilItEnds)
{
    LayerPtr stack = layerAt({0, 0, kWidth, kHeight});
    stack->addChild(layerAt({0, 0, kWidth, kHeight}, Qt::red));
    root->addChild(stack);
    frame();

    // The renderer adds the fade, then builds the new children at once.
    Animation fade = Animation::fade();
    fade.begin = media.now();
    fade.duration = 1;
    stack->addAnimation(QStringLiteral("crossfade"), fade);
    desktopLyricsRemoveAllAnimations(*stack->children().front());
    stack->children().front()->removeFromParent();
    stack->addChild(layerAt({0, 0, kWidth, kHeight}, Qt::blue));
    item.treeChanged();
    EXPECT_THAT(at(frame(), 100, 50), NearColour(QColor(255, 0, 0), 10)) << "the old picture, whole";
    clock.advance(500ms);
    EXPECT_THAT(at(frame(), 100, 50), NearColour(QColor(128, 0, 128), 10)) << "half-way";
    clock.advance(500ms);
    EXPECT_THAT(at(frame(), 100, 50), NearColour(QColor(0, 0, 255), 10)) << "the new picture only";
}

// A line as the renderer builds it: a soft copy, and twelve pieces of one
// row image, each with its glyphs and a fill sliding under their mask.
LayerPtr lineOf(const QImage& row, const QImage& soft, double begin)
{
    LayerPtr container = layerAt({0, 0, 200, 50});
    LayerPtr softLayer = layerAt({0, 0, 200, 50}, Qt::white);
    softLayer->mask = layerAt({0, 0, 200, 50});
    softLayer->mask->contents = soft;
    container->addChild(softLayer);
    for (int i = 0; i < 12; ++i) {
        const QRectF cell(i * 200.0 / 12, 0, 200.0 / 12, 50);
        const QRectF unit(double(i) / 12, 0, 1.0 / 12, 1);
        LayerPtr holder = layerAt(cell);
        LayerPtr base = layerAt({0, 0, cell.width(), 50});
        base->contents = row;
        base->contentsRect = unit;
        LayerPtr fillHolder = layerAt({0, 0, cell.width(), 50});
        fillHolder->mask = layerAt({0, 0, cell.width(), 50});
        fillHolder->mask->contents = row;
        fillHolder->mask->contentsRect = unit;
        LayerPtr gradient = LayerNode::create();
        gradient->anchorPoint = {0, 0};
        gradient->bounds = QRectF(0, 0, 2 * cell.width() + 4, 50);
        gradient->gradient = LayerGradient{LayerGradient::Kind::axial, {0, 0.45, 0.55, 1}, {0, 0.5}, {1, 0.5}};
        gradient->model.gradientColours = {Qt::yellow, Qt::yellow, QColor(255, 255, 0, 0), QColor(255, 255, 0, 0)};
        Animation slide = Animation::basic(LayerProperty::positionX, -cell.width(), 0);
        slide.begin = begin;
        slide.duration = 1;
        gradient->addAnimation(QStringLiteral("fill"), slide);
        fillHolder->addChild(gradient);
        holder->addChild(base);
        holder->addChild(fillHolder);
        container->addChild(holder);
    }
    return container;
}

TEST_F(StageItemView, ImagesBecomeTexturesOnceAndARebuiltLineTakesThemOver)
{
    const QImage row = twoBands({240, 50});
    const QImage soft = twoBands({120, 25});
    root->addChild(lineOf(row, soft, media.now()));
    item.treeChanged();
    frame();
    EXPECT_EQ(item.texturesMade(), 3) << "the row, the row in the fill colour, the soft copy in white";
    for (int i = 0; i < 5; ++i) {
        clock.advance(33ms);
        frame();
    }
    EXPECT_EQ(item.texturesMade(), 3) << "frames change matrices, opacities and clips only";

    // The renderer rebuilds the line from the same rasters.
    root->children().front()->removeFromParent();
    root->addChild(lineOf(row, soft, media.now()));
    item.treeChanged();
    frame();
    EXPECT_EQ(item.texturesMade(), 3);

    root->children().front()->removeFromParent();
    root->addChild(lineOf(twoBands({240, 50}), soft, media.now()));
    item.treeChanged();
    frame();
    EXPECT_EQ(item.texturesMade(), 5) << "a new row: plain and tinted";
}

// The renderer sizes its root when the stage is laid out, after the item
// has it: the flip follows, and nothing stays where the old flip put it.
TEST_F(StageItemView, ARootSizedAfterItWasShownIsDrawnUpright)
{
    LayerPtr late = LayerNode::create();
    item.setRoot(late);
    (void)frame();
    late->setFrame(QRectF(0, 0, kWidth, kHeight));
    late->addChild(layerAt({10, 10, 50, 30}, QColor(255, 0, 0)));
    item.treeChanged();
    const QImage image = frame();
    EXPECT_THAT(at(image, 35, 75), NearColour(QColor(255, 0, 0), 2));
    EXPECT_THAT(at(image, 35, 25), NearColour(QColor(0, 0, 0), 2));
}

// How the software renderer places each image of a scene: it turns every
// transform node's matrix into a QTransform and multiplies them down the tree.
struct ImagePlace {
    QTransform place;
    QRectF rect; // the image node's, where the place takes it from
    QTransform::TransformationType type() const { return place.type(); }
};

void imagePlaces(QSGNode* node, const QTransform& above, std::vector<ImagePlace>& places)
{
    QTransform here = above;
    if (node->type() == QSGNode::TransformNodeType)
        here = static_cast<QSGTransformNode*>(node)->matrix().toTransform() * above;
    if (auto* image = dynamic_cast<QSGImageNode*>(node))
        places.push_back({here, image->rect()});
    for (QSGNode* child = node->firstChild(); child; child = child->nextSibling())
        imagePlaces(child, here, places);
}

// A place whose w is not 1 sends each image down the software renderer's
// projective path, several times the cost. A line lifted toward the eye
// under the stack's perspective but not tilted lies in a plane parallel to
// the screen: its images are only scaled, and must reach the renderer as
// such; a tilted one comes as one picture with the perspective in it. Each
// lies where the perspective puts it.
TEST_F(StageItemView, NoLineReachesTheRendererInPerspective)
{
    struct Case {
        const char* name;
        double lift;
        double tilt;
        bool projective;
    };
    const Case cases[] = {
        {"lifted toward the eye", 44, 0, false},
        {"pushed back", -54, 0, false},
        {"in the stack's plane", 0, 0, false},
        {"lifted and tilted, as a picture", -14, 0.09, false},
    };
    for (const Case& k : cases) {
        LayerPtr stage = layerAt({0, 0, kWidth, kHeight});
        LayerPtr stack = depthStack(900);
        LayerPtr line = layerAt({20, 30, 160, 40});
        line->model.transform.translationZ = k.lift;
        line->model.transform.rotationX = k.tilt;
        LayerPtr piece = layerAt({0, 0, 80, 40});
        piece->contents = twoBands({16, 8});
        line->addChild(piece);
        stack->addChild(line);
        stage->addChild(stack);

        DesktopLyricsStageScene scene(window);
        scene.sync(stage, 0);
        std::vector<ImagePlace> places;
        imagePlaces(&scene, QTransform(), places);
        ASSERT_EQ(places.size(), 1u) << k.name;
        EXPECT_EQ(places[0].type() == QTransform::TxProject, k.projective) << k.name;
        // Either way the piece lies where the perspective puts it.
        QPolygonF corners;
        for (const QPointF p : {QPointF(0, 0), QPointF(80, 0), QPointF(80, 40), QPointF(0, 40)}) {
            const QPointF placed = toParentMatrix(*line, line->model).map(p);
            corners << QPointF(placed.x(), kHeight - placed.y());
        }
        const QRectF expected = corners.boundingRect();
        const QRectF drawn = places[0].place.mapRect(places[0].rect);
        for (const auto& [a, b] : {std::pair{drawn.left(), expected.left()}, {drawn.right(), expected.right()},
                                   {drawn.top(), expected.top()}, {drawn.bottom(), expected.bottom()}})
            EXPECT_NEAR(a, b, k.tilt == 0 ? 0.01 : 1.0) << k.name; // a picture takes whole pixels
    }
}

// A tilted line: a stack seen in perspective, a line in it turned about x
// and pushed back, three pieces of a row image in the line and a soft copy.
struct TiltedLine {
    TiltedLine()
    {
        stage->bounds = QRectF(0, 0, kWidth, kHeight);
        line->model.transform.translationZ = -28;
        line->model.transform.rotationX = 0.12;
        LayerPtr soft = layerAt({0, 0, 160, 40}, QColor(245, 241, 234));
        soft->mask = layerAt({0, 0, 160, 40});
        soft->mask->contents = twoBands({32, 8});
        soft->model.opacity = 0.3;
        line->addChild(soft);
        for (int i = 0; i < 3; ++i) {
            LayerPtr piece = layerAt({i * 50.0, 0, 50, 40});
            piece->contents = row;
            piece->contentsRect = QRectF(i / 3.0, 0, 1 / 3.0, 1);
            pieces.push_back(piece);
            line->addChild(piece);
        }
        stack->addChild(line);
        stage->addChild(stack);
    }

    // A flat layer beside the line in the stack.
    void addNeighbour()
    {
        neighbour = layerAt({20, 80, 40, 10});
        neighbour->contents = row;
        stack->addChild(neighbour);
    }

    static QImage glyphRow()
    {
        // Two pixels a point, as a line's rasters have at least, with soft
        // edges as glyphs have.
        QImage image(300, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (int x = 0; x < 300; x += 25)
            p.fillRect(QRectF(x + 0.5, 12.5 + (x / 25) % 3 * 2, 15, 50), QColor(255, 255, 255, 220));
        return image;
    }

    LayerPtr stage = LayerNode::create();
    LayerPtr stack = depthStack(900);
    LayerPtr line = layerAt({20, 30, 160, 40});
    LayerPtr neighbour;
    std::vector<LayerPtr> pieces;
    QImage row = glyphRow();
};

// Each image of a tilted line would go down the software renderer's
// projective path every time its region is painted. The line reaches the
// renderer as one picture instead, the perspective painted into it, placed
// without perspective, and painted again only when the line changes: a
// move, turn or fade of it, or of anything in it, but not of its siblings.
TEST_F(StageItemView, ATiltedLineReachesTheRendererAsOnePicturePaintedWhenItChanges)
{
    TiltedLine tilted;
    DesktopLyricsStageScene scene(window);
    auto sync = [&] {
        scene.sync(tilted.stage, 0);
        std::vector<ImagePlace> places;
        imagePlaces(&scene, QTransform(), places);
        return places;
    };
    std::vector<ImagePlace> places = sync();
    ASSERT_EQ(places.size(), 1u) << "one picture, not the soft copy and three pieces";
    EXPECT_NE(places[0].type(), QTransform::TxProject);
    EXPECT_EQ(scene.picturesPainted(), 1);
    tilted.addNeighbour();
    places = sync();
    EXPECT_EQ(scene.picturesPainted(), 1) << "a layer joining beside the line paints nothing of it";

    struct Step {
        const char* name;
        std::function<void()> change;
        bool paintsAgain;
    };
    const Step steps[] = {
        {"nothing changed", [] {}, false},
        {"a line beside it moved", [&] { tilted.neighbour->model.positionY += 6; }, false},
        {"the line moved", [&] { tilted.line->model.positionY += 6; }, true},
        {"the line turned further", [&] { tilted.line->model.transform.rotationX = 0.15; }, true},
        {"a piece faded", [&] { tilted.pieces[1]->model.opacity = 0.5; }, true},
        {"the soft copy faded in", [&] { tilted.line->children()[0]->model.opacity = 0.8; }, true},
        {"the line faded", [&] { tilted.line->model.opacity = 0.6; }, true},
        {"a piece moved within the line", [&] { tilted.pieces[2]->model.positionX += 3; }, true},
    };
    for (const Step& step : steps) {
        const int before = scene.picturesPainted();
        step.change();
        places = sync();
        ASSERT_EQ(places.size(), 2u) << step.name; // the picture and its flat neighbour
        EXPECT_EQ(scene.picturesPainted() - before, step.paintsAgain ? 1 : 0) << step.name;
    }

    // Turned back into the screen's plane, the line is its pieces again.
    tilted.line->model.transform.rotationX = 0;
    places = sync();
    EXPECT_EQ(places.size(), 5u);
    for (const ImagePlace& place : places)
        EXPECT_NE(place.type(), QTransform::TxProject);
}

// The picture shows what the pieces showed: the line painted straight
// through its perspective, piece by piece, as the software renderer did.
TEST_F(StageItemView, ATiltedLinesPictureDrawsThePixelsItsPiecesDrew)
{
    TiltedLine tilted;
    tilted.line->children()[0]->hidden = true; // the pieces alone, painted below
    tilted.line->model.opacity = 0.7;
    item.setRoot(tilted.stage);
    (void)frame();
    const QImage drawn = frame().convertToFormat(QImage::Format_RGB32);

    QImage expected(drawn.size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QTransform rootFlip;
        rootFlip.translate(0, kHeight);
        rootFlip.scale(1, -1);
        const QTransform linePlace = toParentMatrix(*tilted.line, tilted.line->model).toTransform();
        for (const LayerPtr& piece : tilted.pieces) {
            QTransform imageFlip; // images run down from the piece's top
            imageFlip.translate(0, piece->bounds.height());
            imageFlip.scale(1, -1);
            p.setTransform(imageFlip * toParentMatrix(*piece, piece->model).toTransform() * linePlace * rootFlip);
            p.setOpacity(0.7);
            const QRectF source(piece->contentsRect.x() * tilted.row.width(), 0,
                                piece->contentsRect.width() * tilted.row.width(), tilted.row.height());
            p.drawImage(piece->bounds, tilted.row, source);
        }
    }
    int worst = 0;
    int off = 0;
    int lit = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor a = at(drawn, x, y);
            const QColor b = at(expected, x, y);
            const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                    std::abs(a.blue() - b.blue())});
            worst = std::max(worst, d);
            off += d > 8 ? 1 : 0;
            lit += b.red() > 40 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 500) << "the line shows";
    EXPECT_LE(worst, 40) << "no pixel far from where the pieces put it";
    EXPECT_LT(off, lit / 50) << "edge pixels only";
}

// A move of a tilted line paints its picture again once the picture would
// visibly change (a corner half a device pixel away, an opacity a level
// off), not on every frame of the move: a spring's tail creeps on far below
// a pixel a frame. A move of more than that a frame still paints each one.
TEST_F(StageItemView, AMovingTiltedLineIsPaintedAgainOnlyWhenItsPictureVisiblyChanges)
{
    struct Case {
        const char* name;
        std::function<void(TiltedLine&, double begin)> move;
        int least;
        int most;
    };
    constexpr double kSeconds = 0.5;
    const auto run = [](LayerNode& layer, LayerProperty property, double& value, double to, double begin) {
        Animation a = Animation::basic(property, value, to);
        a.begin = begin;
        a.duration = kSeconds;
        value = to;
        layer.addAnimation(QStringLiteral("move"), a);
    };
    const Case cases[] = {
        // 30 frames: a tenth of a point a frame, a pixel every fifth or sixth.
        {"a slow drift of three points",
         [&](TiltedLine& t, double at) {
             run(*t.line, LayerProperty::positionY, t.line->model.positionY, t.line->model.positionY + 3, at);
         },
         3, 8},
        {"a move of two points a frame",
         [&](TiltedLine& t, double at) {
             run(*t.line, LayerProperty::positionY, t.line->model.positionY, t.line->model.positionY + 60, at);
         },
         30, 31},
        // A third of a level a frame.
        {"the line fading by ten levels",
         [&](TiltedLine& t, double at) { run(*t.line, LayerProperty::opacity, t.line->model.opacity, 0.96, at); },
         8, 12},
        {"the soft copy fading in by five levels",
         [&](TiltedLine& t, double at) {
             LayerNode& soft = *t.line->children()[0];
             run(soft, LayerProperty::opacity, soft.model.opacity, 0.3 + 5.0 / 255, at);
         },
         3, 7},
    };
    for (const Case& k : cases) {
        TiltedLine tilted;
        DesktopLyricsStageScene scene(window);
        scene.sync(tilted.stage, 0);
        ASSERT_EQ(scene.picturesPainted(), 1) << k.name;
        k.move(tilted, 0);
        // Every frame at 60 a second up to and past the move's end.
        for (int frame = 1; frame <= 32; ++frame)
            scene.sync(tilted.stage, frame / 60.0);
        const int painted = scene.picturesPainted() - 1;
        EXPECT_GE(painted, k.least) << k.name;
        EXPECT_LE(painted, k.most) << k.name;
    }
}

// However few frames of a move repainted it, a tilted line at rest shows the
// pixels it shows when it never moved, also while a hold that changes
// nothing (the expiry's wait) runs on a layer above it.
TEST_F(StageItemView, ATiltedLineComesToRestExactlyAsItWouldBeDrawnStill)
{
    for (const bool held : {false, true}) {
        TiltedLine tilted;
        item.setRoot(tilted.stage);
        (void)frame();
        if (held) {
            Animation hold = Animation::basic(LayerProperty::opacity, 1, 1);
            hold.begin = media.now();
            hold.duration = 60;
            tilted.stack->addAnimation(QStringLiteral("hold"), hold);
        }
        // Creeping below a pixel a frame, and fading by a fraction of a level.
        Animation drift = Animation::basic(LayerProperty::positionY, tilted.line->model.positionY,
                                           tilted.line->model.positionY + 0.4);
        drift.begin = media.now();
        drift.duration = 0.5;
        tilted.line->model.positionY += 0.4;
        tilted.line->addAnimation(QStringLiteral("drift"), drift);
        Animation fade = Animation::basic(LayerProperty::opacity, 1, 0.999);
        fade.begin = media.now();
        fade.duration = 0.5;
        tilted.line->model.opacity = 0.999;
        tilted.line->addAnimation(QStringLiteral("fade"), fade);
        item.treeChanged();
        for (int i = 0; i < 40; ++i) {
            (void)frame();
            clock.advance(std::chrono::milliseconds(16));
        }
        item.treeChanged();
        const QImage moved = frame();

        const QImage expected = firstFrameOf(tilted.stage);
        ASSERT_EQ(moved.size(), expected.size());
        EXPECT_TRUE(moved.convertToFormat(QImage::Format_RGB32) == expected.convertToFormat(QImage::Format_RGB32))
            << (held ? "under a hold" : "");
    }
}

// During a move the line's picture goes another way (painted flat once,
// then through each new place in bands): a frame of the move shows what a
// line standing still there shows, within half a device pixel: each pixel
// lies between the darkest and brightest a still line puts there when it
// stands up to half a pixel off either way.
TEST_F(StageItemView, AMovingTiltedLineShowsWhatItWouldShowStandingThere)
{
    // A soft copy fades out before its edges, as a blurred one does.
    QImage soft(32, 8, QImage::Format_ARGB32_Premultiplied);
    soft.fill(Qt::transparent);
    QPainter(&soft).drawImage(QPoint(2, 1), twoBands({28, 6}));
    TiltedLine moving;
    moving.line->model.opacity = 0.8;
    moving.line->children()[0]->mask->contents = soft;
    item.setRoot(moving.stage);
    (void)frame();
    const auto run = [&](LayerProperty property, double& value, double to) {
        Animation a = Animation::basic(property, value, to);
        a.begin = media.now();
        a.duration = 1;
        value = to;
        moving.line->addAnimation(QString::number(int(property)), a);
    };
    run(LayerProperty::positionY, moving.line->model.positionY, moving.line->model.positionY + 23);
    run(LayerProperty::rotationX, moving.line->model.transform.rotationX, 0.3);
    run(LayerProperty::translationZ, moving.line->model.transform.translationZ, -90);
    item.treeChanged();
    (void)frame();
    clock.advance(std::chrono::milliseconds(430));
    (void)frame();
    const QImage drawn = frame().convertToFormat(QImage::Format_RGB32);

    // The same line with no animation, posed where the moving one is now,
    // and half a pixel off it each way.
    const LayerValues now = presentedValues(*moving.line, media.now());
    QImage darkest(drawn.size(), QImage::Format_RGB32);
    darkest.fill(Qt::white);
    QImage brightest(drawn.size(), QImage::Format_RGB32);
    brightest.fill(Qt::black);
    for (const double dx : {-0.5, 0.0, 0.5}) {
        for (const double dy : {-0.5, 0.0, 0.5}) {
            TiltedLine still;
            still.line->children()[0]->mask->contents = soft;
            still.line->model = now;
            still.line->model.positionX += dx;
            still.line->model.positionY += dy;
            const QImage image = firstFrameOf(still.stage).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(image.size(), drawn.size());
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    const QRgb lo = darkest.pixel(x, y);
                    const QRgb hi = brightest.pixel(x, y);
                    darkest.setPixel(x, y, qRgb(std::min(qRed(p), qRed(lo)), std::min(qGreen(p), qGreen(lo)),
                                                std::min(qBlue(p), qBlue(lo))));
                    brightest.setPixel(x, y, qRgb(std::max(qRed(p), qRed(hi)), std::max(qGreen(p), qGreen(hi)),
                                                  std::max(qBlue(p), qBlue(hi))));
                }
            }
        }
    }
    // A few levels of rounding either way.
    constexpr int kSlack = 6;
    int lit = 0;
    int outside = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb p = drawn.pixel(x, y);
            const QRgb lo = darkest.pixel(x, y);
            const QRgb hi = brightest.pixel(x, y);
            lit += qRed(p) > 40 ? 1 : 0;
            for (const auto& [v, a, b] : {std::tuple{qRed(p), qRed(lo), qRed(hi)},
                                          {qGreen(p), qGreen(lo), qGreen(hi)}, {qBlue(p), qBlue(lo), qBlue(hi)}}) {
                if (v < a - kSlack || v > b + kSlack) {
                    ++outside;
                    break;
                }
            }
        }
    }
    EXPECT_GT(lit, 500) << "the line shows";
    EXPECT_EQ(outside, 0) << "pixels further than half a pixel from where a still line has them";
}

// The software renderer places a changed node from what it noted of the
// node's parent; a layer two levels down that only moves must still be
// drawn where the tree says, upright, and not where it was.
TEST_F(StageItemView, ALayerDeepInTheTreeThatOnlyMovesIsDrawnWhereItNowIs)
{
    LayerPtr holder = layerAt({0, 0, kWidth, kHeight});
    LayerPtr inner = layerAt({0, 0, kWidth, kHeight});
    LayerPtr patch = layerAt({10, 10, 40, 20}, QColor(255, 0, 0));
    inner->addChild(patch);
    holder->addChild(inner);
    root->addChild(holder);
    item.treeChanged();
    (void)frame();
    (void)frame();
    patch->model.positionX = 130;
    item.treeChanged();
    (void)frame();
    const QImage image = frame();
    EXPECT_THAT(at(image, 130, 80), NearColour(QColor(255, 0, 0), 2)) << "where the patch now is";
    EXPECT_THAT(at(image, 30, 80), NearColour(QColor(0, 0, 0), 2)) << "not where it was";
    EXPECT_THAT(at(image, 130, 20), NearColour(QColor(0, 0, 0), 2)) << "nor upside down";
}

} // namespace
} // namespace larkspin
