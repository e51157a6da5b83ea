#include "platform/linux/TrayStatusItem.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// The share of the icon's pixels that stand out from the tray's bar by at
// least `step` in grey level once the tray has drawn the icon on it.
double standingOut(const QImage& icon, QColor bar, int step)
{
    QImage shown(icon.size(), QImage::Format_RGB32);
    shown.fill(bar);
    QPainter painter(&shown);
    painter.drawImage(QPoint(0, 0), icon);
    painter.end();
    const int barGrey = qGray(bar.rgb());
    int covered = 0;
    int distinct = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            if (qAlpha(icon.pixel(x, y)) < 128) {
                continue;
            }
            ++covered;
            if (std::abs(qGray(shown.pixel(x, y)) - barGrey) >= step) {
                ++distinct;
            }
        }
    }
    return covered ? double(distinct) / covered : 0;
}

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
            EXPECT_GE(standingOut(icon, tray.bar, 96), 0.3) << shape.name << " on " << tray.name;
        }
    }
}

} // namespace
