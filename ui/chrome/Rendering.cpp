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
