#pragma once

#include "core/async/Clock.h"
#include "platform/DesktopPicture.h"

#include <QProcessEnvironment>

#include <memory>

namespace larkspin {

// The reader of the session's desktop (XDG_CURRENT_DESKTOP): GNOME's, Plasma's,
// or for any other desktop the stand-in that knows no picture.
std::unique_ptr<DesktopPicture>
makeDesktopPicture(Clock& clock, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace larkspin
