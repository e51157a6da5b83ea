#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace larkspin::test {

// The share of the icon's pixels that stand out from the tray's bar by at
// least `step` in grey level once the tray has drawn the icon on it.
inline double standingOut(const QImage& icon, QColor bar, int step)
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

} // namespace larkspin::test
