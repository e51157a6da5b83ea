#pragma once

#include "tests/support/RealTimeWait.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace larkspin::test {

// Runs gst-launch-1.0 with `pipeline` (its words) to write `path`; empty on
// success, else what went wrong.
inline QString launchInto(const QString& path, QStringList pipeline)
{
    QProcess launch;
    pipeline.prepend(QStringLiteral("-q"));
    pipeline << QStringLiteral("!") << QStringLiteral("filesink") << QStringLiteral("location=") + path;
    launch.start(QStringLiteral("gst-launch-1.0"), pipeline);
    if (!launch.waitForFinished(kPeerBudgetMs) || launch.exitCode() != 0 || !QFileInfo(path).size()) {
        return QStringLiteral("gst-launch-1.0 could not write ") + path + QLatin1Char(' ')
            + QString::fromUtf8(launch.readAllStandardError());
    }
    return {};
}

// A short WebM (VP8, 64x36, 30 frames a second) of `frames` pictures.
inline QString writeLoopVideo(const QString& path, int frames = 12)
{
    return launchInto(path, {QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=%1").arg(frames),
                             QStringLiteral("!"), QStringLiteral("video/x-raw,width=64,height=36,framerate=30/1"),
                             QStringLiteral("!"), QStringLiteral("vp8enc"), QStringLiteral("deadline=1"),
                             QStringLiteral("!"), QStringLiteral("webmmux")});
}

// A WAV file: it plays, but holds no picture.
inline QString writeSong(const QString& path)
{
    return launchInto(path, {QStringLiteral("audiotestsrc"), QStringLiteral("num-buffers=20"), QStringLiteral("!"),
                             QStringLiteral("wavenc")});
}

} // namespace larkspin::test
