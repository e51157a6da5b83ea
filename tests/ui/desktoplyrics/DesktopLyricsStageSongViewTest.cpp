// The stage item drawing the cinema renderer's own tree through a flowing
// song with the software scene graph, its frames driven by a manual clock.
#include "tests/desktoplyrics/DesktopLyricsCinemaStage.h"
#include "ui/desktoplyrics/DesktopLyricsStageItem.h"

#include <QImage>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace larkspin {
namespace {

// Lines come and go, tilted and flat, with every kind of animation the
// renderer makes: each frame of the first lines of a song is drawn, and
// every line change leaves the current line lit in the middle.
TEST(StageSongView, AFlowingSongIsDrawnFrameByFrameThroughItsLineChanges)
{
    testing::CinemaStage stage;
    QQuickWindow window;
    window.resize(960, 540);
    window.setColor(Qt::black);
    DesktopLyricsStageItem item(stage.clock, stage.renderer.mediaClock(), window.contentItem());
    item.setSize(QSizeF(960, 540));
    item.setRoot(stage.renderer.rootLayer());
    double song = 9.5;
    qint64 shown = -2;
    int litFrames = 0;
    for (int frame = 0; frame < 30 * 14; ++frame) {
        qint64 active = -1;
        while (active + 1 < stage.lines.size() && stage.lines.at(active + 1).timeSeconds <= song)
            ++active;
        if (active != shown) {
            stage.show(stage.scene(active, song));
            item.treeChanged();
            shown = active;
        }
        const QImage image = window.grabWindow();
        QCoreApplication::processEvents();
        if (frame % 15 == 0) {
            int lit = 0;
            for (int y = 0; y < image.height(); y += 3)
                for (int x = 0; x < image.width(); x += 3)
                    lit += qGray(image.pixel(x, y)) > 120 ? 1 : 0;
            litFrames += lit > 20 ? 1 : 0;
        }
        stage.clock.advance(std::chrono::milliseconds(33));
        song += 0.033;
    }
    EXPECT_GT(litFrames, 20) << "the lines were drawn";
}

} // namespace
} // namespace larkspin
