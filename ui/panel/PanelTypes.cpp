#include "ui/panel/PanelTypes.h"

#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/MotionArtworkVideo.h"
#include "ui/panel/PanelFrameReport.h"

#include <QtQml/qqml.h>

namespace larkspin {

void registerPanelTypes()
{
    // The module takes no registrations once an engine has imported it.
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    qmlRegisterUncreatableType<MiniPlayerModel>("Larkspin", 1, 0, "MiniPlayerModel",
                                                QStringLiteral("The panel's model comes from the application"));
    qmlRegisterType<MotionArtworkVideo>("Larkspin", 1, 0, "MotionArtworkVideo");
    qmlRegisterSingletonType<PanelFrameReport>("Larkspin", 1, 0, "PanelFrameReport", [](QQmlEngine*, QJSEngine*) {
        return new PanelFrameReport(qEnvironmentVariableIsSet("LARKSPIN_REPORT_PANEL_FRAMES"));
    });
}

} // namespace larkspin
