/*
 * Loads a single lyric row from QML into a real window and checks its text, height, opacity, taps
 * and redrawing. The fixture shows a snippet, then each case finds items by object name, changes
 * properties or sends mouse events, and reads the result back. A row holds a plain text item while
 * inactive and a wipe item while active, so items are looked up again after the state changes. The
 * last two cases put an active row between tilted neighbours and compare grabbed images or
 * recorded redraw regions.
 */
#include "ui/lyrics/LyricWipeText.h"

#include "tests/support/RealTimeWait.h"
#include "tests/support/ViewPictures.h"
#include "tests/ui/lyrics/LyricsViewFixture.h"
#include "tests/ui/lyrics/RedrawnRegions.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

class LyricLineRowView : public test::LyricsViewFixture {
protected:
    // A row 300 wide at the top of the window; `props` are its properties.
    QQuickItem* showRow(const QByteArray& props)
    {
        // The props are pasted in as QML source, so a string value brings its own quotes and
        // newlines part the properties. The row takes its own height in a window 300 high, which
        // leaves free space near y 290 for moving the pointer off it.
        show("Item {\n width: 300\n height: 300\n property var lyrics\n property int taps: 0\n"
             " LyricLineRow {\n objectName: \"row\"\n width: 300\n wipeClock: parent.lyrics ? parent.lyrics.wipe : null\n"
             " onTapped: parent.taps += 1\n"
             + props + "\n }\n}\n",
             {300, 300});
        return find("row");
    }
    // Just one of these two finds an item at a time: the plain text while the row is inactive, the
    // wipe while it is active.
    QQuickItem* plain() { return find("lyricRowText"); }
    LyricWipeText* wipe() { return find<LyricWipeText>("lyricRowWipe"); }
    int taps() { return root->property("taps").toInt(); }
};

// Must need more than three lines at a width of 300, or nothing would be cut.
const QByteArray kLongLine = "Underneath the sodium lights we counted every passing car and every passing year "
                             "until the counting was the only song we knew and the night forgot our names";

} // namespace

TEST_F(LyricLineRowView, EmptyLinesShowANoteInBothForms)
{
    struct Case {
        bool active;
        bool prominent;
    };
    // All four combinations matter because prominence pulls the size two ways: active text goes
    // from 15 to 20 pixels, inactive text from 15 to 14.
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        showRow(QByteArray("text: \"\"\nactive: ") + (c.active ? "true" : "false") + "\nprominent: "
                + (c.prominent ? "true" : "false"));
        if (c.active) {
            ASSERT_TRUE(wipe());
            EXPECT_EQ(wipe()->text(), QStringLiteral("\u266A"));
            EXPECT_EQ(wipe()->font().pixelSize(), c.prominent ? 20 : 15);
            EXPECT_FALSE(plain());
        } else {
            ASSERT_TRUE(plain());
            EXPECT_EQ(plain()->property("text").toString(), QStringLiteral("\u266A"));
            EXPECT_EQ(plain()->property("font").value<QFont>().pixelSize(), c.prominent ? 14 : 15);
            EXPECT_FALSE(wipe());
        }
    }
}

TEST_F(LyricLineRowView, ALongLineIsCutToThreeLinesUnlessActive)
{
    QQuickItem* row = showRow("text: \"" + kLongLine + "\"");
    ASSERT_TRUE(plain());
    EXPECT_EQ(plain()->property("lineCount").toInt(), 3);
    EXPECT_TRUE(plain()->property("truncated").toBool());
    // Kept as a number, since the row's height changes once it turns active.
    const double inactiveHeight = row->height();

    row->setProperty("active", true);
    ASSERT_TRUE(wipe());
    EXPECT_GT(wipe()->lineCount(), 3);
    EXPECT_GT(row->height(), inactiveHeight);
}

TEST_F(LyricLineRowView, HoverBrightensInactiveRowsOnly)
{
    QQuickItem* row = showRow("text: \"short\"");
    ASSERT_TRUE(plain());
    // Looks the plain text up on each call. It must not be called once the row is active, because
    // plain() then finds nothing to read from.
    const auto alpha = [&] { return plain()->property("color").value<QColor>().alphaF(); };
    EXPECT_NEAR(alpha(), 0.38, 0.01);
    QTest::mouseMove(&window, QPoint(150, int(row->height() / 2)));
    // The colour is polled rather than read once, so a gradual change has time to arrive at 0.78.
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(alpha() - 0.78) < 0.01; }, 3000));
    QTest::mouseMove(&window, QPoint(150, 290));
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(alpha() - 0.38) < 0.01; }, 3000));

    // The pointer is outside the row at this point, so the move that follows is a fresh entry.
    // Waiting for "hovering" proves the opacities below are read while the pointer really is over
    // the row.
    row->setProperty("active", true);
    QTest::mouseMove(&window, QPoint(150, int(row->height() / 2)));
    EXPECT_TRUE(test::waitUntil([&] { return row->property("hovering").toBool(); }, 3000));
    ASSERT_TRUE(wipe());
    EXPECT_DOUBLE_EQ(wipe()->dimOpacity(), 0.7);
    EXPECT_DOUBLE_EQ(wipe()->brightOpacity(), 0.98);
}

TEST_F(LyricLineRowView, TheWholeRowTapsEvenBesideAShortLine)
{
    QQuickItem* row = showRow("text: \"hi\"\nprominent: true");
    const int middle = int(row->height() / 2);
    // The middle, then four pixels from either edge, where a line as short as "hi" has no glyphs.
    // Three clicks must give exactly three taps, and the later click at y 290 must add none.
    for (const int x : {150, 4, 296}) {
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(x, middle));
    }
    EXPECT_EQ(taps(), 3);
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(150, 290));
    EXPECT_EQ(taps(), 3);
}

TEST_F(LyricLineRowView, HostileLinesStayQuickAndBounded)
{
    QQuickItem* row = showRow("text: \"\"");
    ASSERT_TRUE(row);
    // The first line is 102,400 characters without a break, the second 120,000 characters (12
    // repeated 10,000 times) full of line breaks and control characters.
    const QString lines[] = {QString(100 * 1024, QLatin1Char('x')),
                             QStringLiteral("la la\n\u0007\u001B[2J\t").repeated(10'000)};
    for (const QString& text : lines) {
        for (const bool active : {false, true}) {
            QElapsedTimer timer;
            timer.start();
            // In the active pass the text is already set from the inactive one, so switching the
            // state is what brings the long line into the other text item. Both setters and the
            // grab are timed, as the grab makes the window render at once.
            row->setProperty("active", active);
            row->setProperty("text", text);
            window.grabWindow();
            EXPECT_LT(timer.elapsed(), 1500) << text.size() << " active " << active;
            if (!active) {
                ASSERT_TRUE(plain());
                EXPECT_LE(plain()->property("lineCount").toInt(), 3);
                EXPECT_FALSE(plain()->property("text").toString().contains(QLatin1Char('\n')));
            }
        }
    }
}

namespace {

// The active line between two tilted neighbours, as the scrolling list shows them.
constexpr auto kThreeRows = R"(Item {
    width: 300
    height: 300
    property var lyrics
    Column {
        y: 40
        width: 300
        spacing: 11
        LyricLineRow {
            objectName: "before"
            width: 300
            text: "the line before"
            hasDistance: true
            distance: -1
        }
        LyricLineRow {
            objectName: "sung"
            width: 300
            text: "the line being sung"
            active: true
            hasDistance: true
            wipeClock: parent.parent.lyrics ? parent.parent.lyrics.wipe : null
        }
        LyricLineRow {
            objectName: "after"
            width: 300
            text: "the line after"
            hasDistance: true
            distance: 1
        }
    }
})";

QQuickItem* childNamed(QQuickItem* in, const char* name)
{
    // Passes a null parent through as null, so lookups can be chained without a check between
    // them.
    return in ? in->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
}

bool pictured(QQuickItem* row)
{
    QQuickItem* picture = childNamed(row, "lyricRowPicture");
    return picture && picture->property("ready").toBool();
}

} // namespace

// A tilted row is drawn from a still picture of its text: the same pixels as
// the image layer that drew it before, without the software renderer
// redrawing it on every frame. It is taken again when its text brightens.
TEST_F(LyricLineRowView, ATiltedRowLooksTheSameFromItsPictureAndBrightensUnderThePointer)
{
    show(kThreeRows, {300, 300});
    QQuickItem* before = find("before");
    QQuickItem* after = find("after");
    ASSERT_TRUE(before && after);
    // No picture is ready directly after loading, which makes the next grab show the layer's
    // drawing. Waiting before that grab would leave nothing to compare the picture with.
    EXPECT_FALSE(pictured(before) || pictured(after));
    const QImage fromLayer = window.grabWindow();
    ASSERT_TRUE(test::waitUntil([&] { return pictured(before) && pictured(after); }, 3000));
    const QImage fromPicture = window.grabWindow();
    // Qt renders the picture's text under a mirrored projection, the layer's
    // not: a level of 255 apart at a few glyph edges.
    ASSERT_EQ(fromPicture.size(), fromLayer.size());
    EXPECT_LE(test::largestDifference(fromPicture, fromLayer), 1);

    // Mapping to the scene takes in the row's transforms, and toAlignedRect() widens the result to
    // whole pixels. These coordinates are then used directly as image pixels, which assumes one
    // image pixel per scene unit.
    const QRect drawn = before->mapRectToScene(QRectF(0, 0, before->width(), before->height())).toAlignedRect();
    const auto brightest = [&](const QImage& image) {
        int best = 0;
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
        // inclusive bounds.
        for (int y = drawn.top(); y <= drawn.bottom(); ++y)
            for (int x = drawn.left(); x <= drawn.right(); ++x)
                best = std::max(best, qGray(image.pixel(x, y)));
        return best;
    };
    const int dim = brightest(fromPicture);
    // Guards the comparison below: an empty area would also count as dim.
    EXPECT_GT(dim, 40);
    QTest::mouseMove(&window, drawn.center());
    // Each poll grabs a new image, so the wait ends when the brighter text is really on screen and
    // not merely when a property has changed.
    EXPECT_TRUE(test::waitUntil([&] { return brightest(window.grabWindow()) > dim + 60; }, 3000));
}

// Between lines only the sung line's wipe moves: its frames redraw that line
// and nothing of the rows beside it.
TEST_F(LyricLineRowView, AWipeFrameRedrawsOnlyTheSungLine)
{
    // The rows have fixed texts of their own; the song is played for the wipe clock that the
    // middle row is bound to.
    play(QStringLiteral("Song"), {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}, 12);
    show(kThreeRows, {300, 300});
    QQuickItem* sung = find("sung");
    ASSERT_TRUE(sung && find<LyricWipeText>("lyricRowWipe"));
    // A neighbour's picture arriving later would redraw that neighbour and be counted against the
    // wipe, so both must be in place before recording starts.
    test::waitUntil([&] { return pictured(find("before")) && pictured(find("after")); }, 3000);
    window.grabWindow();
    // Where the sung line is drawn, a little larger than its row, and the
    // pixel its edges' smoothing reaches.
    QQuickItem* drawn = childNamed(sung, "sheetDepthContent");
    ASSERT_TRUE(drawn);
    const QRect line =
        drawn->mapRectToScene(QRectF(0, 0, drawn->width(), drawn->height())).toAlignedRect().adjusted(-1, -1, 1, 1);

    // Created after the grab above, so that the first full drawing is not among the recorded
    // frames.
    test::RedrawnRegions redrawn;
    // Thirty steps of 34 ms cover 1.02 s. Each step is slightly longer than a thirtieth of a
    // second, the pace of the wipe clock.
    drawFrames(30, 34ms);
    int drawing = 0;
    for (const QRegion& frame : redrawn.frames) {
        drawing += frame.isEmpty() ? 0 : 1;
        // Subtracting the line's rectangle leaves whatever was redrawn outside it. A frame that
        // redrew nothing passes too, which is why the frames that did draw are counted separately.
        EXPECT_TRUE((frame - line).isEmpty()) << "redrew " << (frame - line).boundingRect().y() << " to "
                                              << (frame - line).boundingRect().bottom() << " beside the line at "
                                              << line.y() << " to " << line.bottom();
    }
    EXPECT_GT(drawing, 5) << "the wipe moves";
}
