#pragma once

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QString>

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

} // namespace larkspin::test
