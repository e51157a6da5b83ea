/*
 * Builds the desktop picture reader that fits XDG_CURRENT_DESKTOP, taken from the environment
 * passed in, so a caller can choose another than the process's own.
 */
#include "platform/linux/DesktopPictureChoice.h"

#include "platform/linux/DesktopPicturePolicy.h"
#include "platform/linux/GnomeDesktopPicture.h"
#include "platform/linux/KdeDesktopPicture.h"
#include "platform/standin/StandinDesktopPicture.h"

namespace larkspin {

std::unique_ptr<DesktopPicture> makeDesktopPicture(Clock& clock, const QProcessEnvironment& environment)
{
    switch (DesktopPicturePolicy::desktop(environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")))) {
    case DesktopPicturePolicy::Desktop::gnome: return std::make_unique<GnomeDesktopPicture>(clock, environment);
    case DesktopPicturePolicy::Desktop::kde: return std::make_unique<KdeDesktopPicture>(environment);
    // With no default label, a compiler can report a Desktop value that was added without a case.
    case DesktopPicturePolicy::Desktop::unknown: break;
    }
    return std::make_unique<StandinDesktopPicture>();
}

} // namespace larkspin
