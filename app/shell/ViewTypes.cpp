/*
 * Gathers the type registrations of the separate view areas into one call and links in the QML
 * plugin.
 */
#include "app/shell/ViewTypes.h"

#include "ui/notch/NotchTypes.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/GestureTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/librarypage/LibraryPageTypes.h"
#include "ui/lyrics/LyricsTypes.h"
#include "ui/panel/PanelTypes.h"

#include <QtQml/qqmlextensionplugin.h>

// A statically linked plugin needs this reference, or the linker may leave it out.
Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {

void registerViewTypes()
{
    registerChromeTypes();
    registerMarqueeTypes();
    registerGestureTypes();
    registerLyricsTypes();
    registerPanelTypes();
    registerLibraryPageTypes();
    registerArtworkViewModelType();
    registerNotchTypes();
}

} // namespace larkspin
