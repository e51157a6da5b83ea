#pragma once

#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/GestureTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/lyrics/LyricsTypes.h"
#include "ui/panel/PanelTypes.h"

namespace larkspin::test {

// The chrome, marquee, lyrics and panel types of the module, registered before the
// executable's first engine imports it, whichever test runs first; motion
// reduced, so that the views settle at once.
inline void registerPanelViewTypes()
{
    registerChromeTypes();
    registerMarqueeTypes();
    registerGestureTypes();
    registerLyricsTypes();
    static const bool panelTypes = (registerPanelTypes(), true);
    (void)panelTypes;
    Motion::shared().setReduceMotion(true);
}

} // namespace larkspin::test
