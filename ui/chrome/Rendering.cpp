#include "ui/chrome/Rendering.h"

#include "ui/chrome/QuickRendererPolicy.h"

#include <QGuiApplication>

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace larkspin {

Rendering& Rendering::shared()
{
    static Rendering instance;
    return instance;
}

void Rendering::chooseRenderer(bool directRenderingOffered)
{
    const QuickRendererPolicy::Facts facts{QGuiApplication::platformName(), qgetenv("QT_QUICK_BACKEND"),
                                           qgetenv("QSG_RHI_BACKEND"), qgetenv("LIBGL_ALWAYS_SOFTWARE"),
                                           directRenderingOffered};
    if (QuickRendererPolicy::choose(facts) == QuickRendererPolicy::Renderer::software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Qt draws a frame a window asked for after 5 ms of idle time for
        // the loop to gather events, unless the environment says otherwise:
        // a wake-up of its own after every animation tick and wipe pulse.
        // Here ticks are paced and a frame is painted at once, on the same
        // wake-up. Qt reads it at the first request for a frame, which no
        // window has made yet.
        if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) {
            qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
        }
    }
}

bool Rendering::shaderEffects() const
{
    return !drawsInSoftware();
}

bool Rendering::drawsInSoftware()
{
    // Choosing the software renderer names its adaptation rather than a
    // graphics API, so the API alone does not tell.
    return QQuickWindow::sceneGraphBackend() == QLatin1String("software")
           || QQuickWindow::graphicsApi() == QSGRendererInterface::Software;
}

} // namespace larkspin
