#include "ui/chrome/Rendering.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace larkspin {

Rendering& Rendering::shared()
{
    static Rendering instance;
    return instance;
}

bool Rendering::shaderEffects() const
{
    // Choosing the software renderer names its adaptation rather than a
    // graphics API, so the API alone does not tell.
    return QQuickWindow::sceneGraphBackend() != QLatin1String("software")
           && QQuickWindow::graphicsApi() != QSGRendererInterface::Software;
}

} // namespace larkspin
