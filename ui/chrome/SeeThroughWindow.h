#pragma once

#include <QQuickWindow>
#include <QSurfaceFormat>

namespace larkspin {

// A window that shows only what its scene draws: its surface keeps an alpha
// channel and it clears to nothing, so the desktop shows through the rest.
// Before the window is first shown: a surface's format is fixed then.
inline void makeSeeThrough(QQuickWindow& window)
{
    QSurfaceFormat format = window.format();
    format.setAlphaBufferSize(8);
    window.setFormat(format);
    window.setColor(Qt::transparent);
}

} // namespace larkspin
