// The stage item drawing a flowing stack in a stage window on a real X
// server with a compositor, once under Mesa's OpenGL and once under the
// software scene graph. The graphics API is fixed by a process's first
// window, so each case needs a process of its own (as ctest runs them).
#include "ui/desktoplyrics/DesktopLyricsStageItem.h"
#include "ui/desktoplyrics/X11DesktopStageWindow.h"

#include "core/async/ManualClock.h"
#include "ui/chrome/ScreenGeometry.h"

#include "tests/support/RealTimeWait.h"
#include "tests/support/VirtualDisplay.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

const QRect kArea(100, 100, 800, 400);

// Three lines of solid "type" in a stack seen in perspective; the lines
// after the current one lie back, turned about x.
LayerPtr flowingStage()
{
    LayerPtr root = LayerNode::create();
    root->bounds = QRectF(0, 0, kArea.width(), kArea.height());
    LayerPtr stack = LayerNode::create();
    stack->anchorPoint = {0, 0};
    stack->bounds = root->bounds;
    QMatrix4x4 eye;
    eye(3, 2) = -1.0f / 900;
    stack->sublayerTransform.translate(400, 200);
    stack->sublayerTransform *= eye;
    stack->sublayerTransform.translate(-400, -200);
    root->addChild(stack);
    QImage type(1200, 120, QImage::Format_ARGB32_Premultiplied);
    type.fill(QColor(255, 0, 0));
    for (int i = 0; i < 3; ++i) {
        LayerPtr line = LayerNode::create();
        line->setFrame(QRectF(100, 230 - 100 * i, 600, 60));
        line->contents = type;
        line->contentsScale = 2;
        line->model.transform.rotationX = 0.35 * i;
        line->model.transform.translationZ = -60.0 * i;
        stack->addChild(line);
    }
    return root;
}

void drawsTheFlowingStack(QSGRendererInterface::GraphicsApi api)
{
    test::VirtualDisplay* display = test::displayOfThisRun();
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->startCompositor(), QString());
    QQuickWindow::setGraphicsApi(api);
    ManualClock clock;
    MediaClock media(clock);
    // Unmanaged: drawn where it is put, whether or not a window manager runs.
    X11DesktopStageWindow window(7, FrameRect::fromQt(QRectF(kArea), ScreenGeometry::primaryHeight()), clock,
                                 X11DesktopStageWindow::Layering::aboveWithCutOuts);
    DesktopLyricsStageItem item(clock, media);
    window.host(item);
    item.setRoot(flowingStage());
    window.orderFrontRegardless();
    ASSERT_TRUE(test::waitUntil([&] { return window.quickWindow().isExposed(); }, test::kPeerBudgetMs));
    ASSERT_TRUE(test::waitUntil([&] { return window.quickWindow().rendererInterface() != nullptr; },
                                test::kPeerBudgetMs));
    if (window.quickWindow().rendererInterface()->graphicsApi() != api)
        GTEST_SKIP() << "another case of this process chose the graphics API first";

    // Red pixels in a band of the stage, y down, in the screen's coordinates.
    const auto red = [&](int top, int bottom) {
        const QRect band(kArea.left(), kArea.top() + top, kArea.width(), bottom - top);
        const QByteArray pixels = display->grab(band);
        int count = 0;
        for (qsizetype i = 0; i + 3 < pixels.size(); i += 4) {
            const auto b = quint8(pixels[i]), g = quint8(pixels[i + 1]), r = quint8(pixels[i + 2]);
            count += r > 180 && g < 80 && b < 80 ? 1 : 0;
        }
        return count;
    };
    // The current line, flat, at y 110…170 on the screen: 600 × 60 points.
    EXPECT_TRUE(test::waitUntil([&] { return red(115, 165) > 600 * 40; }, test::kPeerBudgetMs))
        << "the current line shows: " << red(115, 165);
    // The lines after it, below, turned and farther away: drawn, smaller than flat.
    const int back = red(175, 400);
    EXPECT_GT(back, 2000) << "the tilted lines are drawn";
    EXPECT_LT(back, 2 * 600 * 60) << "and in perspective, not flat";
}

TEST(StageItemOnScreen, DrawsAFlowingStackUnderMesasOpenGL)
{
    drawsTheFlowingStack(QSGRendererInterface::OpenGL);
}

TEST(StageItemOnScreen, DrawsAFlowingStackUnderTheSoftwareSceneGraph)
{
    drawsTheFlowingStack(QSGRendererInterface::Software);
}

} // namespace
} // namespace larkspin
