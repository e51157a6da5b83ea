#include "ui/lyrics/LyricWipeText.h"

#include "tests/support/RealTimeWait.h"
#include "tests/ui/lyrics/LyricsViewFixture.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

class LyricLineRowView : public test::LyricsViewFixture {
protected:
    // A row 300 wide at the top of the window; `props` are its properties.
    QQuickItem* showRow(const QByteArray& props)
    {
        show("Item {\n width: 300\n height: 300\n property var lyrics\n property int taps: 0\n"
             " LyricLineRow {\n objectName: \"row\"\n width: 300\n wipeClock: parent.lyrics ? parent.lyrics.wipe : null\n"
             " onTapped: parent.taps += 1\n"
             + props + "\n }\n}\n",
             {300, 300});
        return find("row");
    }
    QQuickItem* plain() { return find("lyricRowText"); }
    LyricWipeText* wipe() { return find<LyricWipeText>("lyricRowWipe"); }
    int taps() { return root->property("taps").toInt(); }
};

const QByteArray kLongLine = "Underneath the sodium lights we counted every passing car and every passing year "
                             "until the counting was the only song we knew and the night forgot our names";

} // namespace

TEST_F(LyricLineRowView, EmptyLinesShowANoteInBothForms)
{
    struct Case {
        bool active;
        bool prominent;
    };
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
    const auto alpha = [&] { return plain()->property("color").value<QColor>().alphaF(); };
    EXPECT_NEAR(alpha(), 0.38, 0.01);
    QTest::mouseMove(&window, QPoint(150, int(row->height() / 2)));
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(alpha() - 0.78) < 0.01; }, 3000));
    QTest::mouseMove(&window, QPoint(150, 290));
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(alpha() - 0.38) < 0.01; }, 3000));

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
    const QString lines[] = {QString(100 * 1024, QLatin1Char('x')),
                             QStringLiteral("la la\n\u0007\u001B[2J\t").repeated(10'000)};
    for (const QString& text : lines) {
        for (const bool active : {false, true}) {
            QElapsedTimer timer;
            timer.start();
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
