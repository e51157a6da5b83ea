#pragma once

#include <QByteArray>
#include <QString>

// Which renderer Qt Quick windows draw with. Where OpenGL would only be a
// software rasteriser (no GPU reachable: a virtual X server, a remote
// session, a machine without drivers), it redraws and swaps the whole window
// for every change and maps a compiler's worth of code for the life of the
// display connection; Qt Quick's own software renderer draws only what
// changed, at a fraction of the CPU and memory. Elsewhere Qt's default stays.
namespace larkspin::QuickRendererPolicy {

enum class Renderer { qtDefault, software };

struct Facts {
    // Qt's platform plugin ("xcb", "wayland", "offscreen" …).
    QString platform;
    // QT_QUICK_BACKEND and QSG_RHI_BACKEND: a user's own choice wins.
    QByteArray quickBackend;
    QByteArray rhiBackend;
    // LIBGL_ALWAYS_SOFTWARE: Mesa told to rasterise in software.
    QByteArray forceSoftwareGl;
    // Whether the display server offers direct rendering to a GPU (on X11
    // the DRI3 or DRI2 extension, on Wayland a render node the user may open).
    bool directRenderingOffered = true;
};

Renderer choose(const Facts& facts);

} // namespace larkspin::QuickRendererPolicy
