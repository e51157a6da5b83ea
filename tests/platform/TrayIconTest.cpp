#include "platform/linux/TrayIcons.h"
#include "platform/linux/TrayStatusItem.h"
#include "tests/support/TrayContrast.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

TEST(TrayIcon, ReadsOnLightAndDarkTrays)
{
    QImage bars(32, 32, QImage::Format_ARGB32_Premultiplied);
    bars.fill(Qt::transparent);
    {
        QPainter painter(&bars);
        painter.fillRect(QRect(6, 12, 5, 14), Qt::black);
        painter.fillRect(QRect(14, 6, 5, 20), Qt::black);
        painter.fillRect(QRect(22, 16, 5, 10), Qt::black);
    }
    const struct {
        const char* name;
        QImage shape;
    } shapes[] = {{"note", TrayStatusItem::musicNoteImage()}, {"level bars", bars}};
    const struct {
        const char* name;
        QColor bar;
    } trays[] = {
        {"white", QColor(0xff, 0xff, 0xff)}, {"light grey", QColor(0xe8, 0xe8, 0xe8)},
        {"dark grey", QColor(0x2b, 0x2b, 0x2b)}, {"black", QColor(0, 0, 0)},
    };
    for (const auto& shape : shapes) {
        const QImage icon = TrayStatusItem::readableOnAnyTray(shape.shape);
        EXPECT_EQ(icon.size(), shape.shape.size());
        for (const auto& tray : trays) {
            // A third of the icon clearly apart from the bar draws its outline.
            EXPECT_GE(test::standingOut(icon, tray.bar, 96), 0.3) << shape.name << " on " << tray.name;
        }
    }
}

// A shape drawn at several pixels a point (as the playing frames are) comes
// out covering the same pixels as one drawn at one pixel a point.
TEST(TrayIcon, AHighDensityShapeFillsTheWholeIcon)
{
    QImage flat(64, 64, QImage::Format_ARGB32_Premultiplied);
    flat.fill(Qt::transparent);
    {
        QPainter painter(&flat);
        painter.fillRect(QRect(8, 8, 48, 48), Qt::black);
    }
    QImage dense = flat;
    dense.setDevicePixelRatio(4);
    const QImage expected = TrayStatusItem::readableOnAnyTray(flat);
    const QImage icon = TrayStatusItem::readableOnAnyTray(dense);
    ASSERT_EQ(icon.size(), expected.size());
    for (const QPoint at : {QPoint(32, 32), QPoint(54, 54), QPoint(10, 54), QPoint(57, 32)}) {
        EXPECT_EQ(icon.pixel(at), expected.pixel(at)) << at.x() << "," << at.y();
    }
    EXPECT_GT(qAlpha(icon.pixel(54, 54)), 200) << "the square reaches the icon's far corner";
}

// A caller that keeps its images gets each picture made once; one that
// makes a new image for every step never grows the set past its bound.
TEST(TrayIcon, PicturesAreMadeOncePerKeptImageAndBounded)
{
    TrayIcons icons(8);
    QImage kept(16, 16, QImage::Format_ARGB32_Premultiplied);
    kept.fill(Qt::black);
    const QImage sharing = kept;
    EXPECT_EQ(icons.pixmaps(kept).front().bytes.constData(), icons.pixmaps(sharing).front().bytes.constData());
    EXPECT_EQ(icons.size(), 1);
    for (int step = 0; step < 100; ++step) {
        QImage fresh(16, 16, QImage::Format_ARGB32_Premultiplied);
        fresh.fill(step % 2 ? Qt::black : Qt::transparent);
        ASSERT_EQ(icons.pixmaps(fresh).size(), 1);
        ASSERT_LE(icons.size(), 8);
    }
    // A null image stands for the application's note.
    EXPECT_EQ(sniImage(icons.pixmaps({}).front()).size(), TrayStatusItem::musicNoteImage().size());
}

} // namespace
