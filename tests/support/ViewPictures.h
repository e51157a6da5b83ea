#pragma once

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

namespace larkspin::test {

// Pictures of a view for a person to look at, only when asked for with
// LARKSPIN_TEST_SCREENS=<folder>: otherwise a test writes nothing outside its
// own temporary folder, and a fixed shared folder would let two runs
// overwrite each other's pictures.
inline void savePicture(const QImage& picture, const QString& name)
{
    const QString dir = qEnvironmentVariable("LARKSPIN_TEST_SCREENS");
    if (dir.isEmpty()) {
        return;
    }
    QDir().mkpath(dir);
    picture.save(QDir(dir).filePath(name));
}

inline void savePicture(QQuickWindow& window, const QString& name)
{
    if (qEnvironmentVariableIsSet("LARKSPIN_TEST_SCREENS")) {
        savePicture(window.grabWindow(), name);
    }
}

// The largest difference of any channel between two pictures of one size,
// 0 to 255, in premultiplied values (what a picture adds to what is under
// it); the pixels past the smaller one's edge are not compared.
inline int largestDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int row = 0; row < std::min(x.height(), y.height()); ++row) {
        for (int column = 0; column < std::min(x.width(), y.width()); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

} // namespace larkspin::test
