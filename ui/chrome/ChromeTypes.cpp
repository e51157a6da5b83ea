#include "ui/chrome/ChromeTypes.h"

#include "ui/chrome/BrandMarks.h"
#include "ui/chrome/ItemPicture.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/PictureBands.h"
#include "ui/chrome/Rendering.h"
#include "ui/chrome/SettingsDesign.h"
#include "ui/chrome/SetupTokens.h"
#include "ui/chrome/SourceSwitcherMachine.h"
#include "ui/chrome/SourceTiles.h"
#include "ui/chrome/SymbolCatalog.h"
#include "ui/chrome/Typography.h"
#include "ui/chrome/UpdateAccent.h"
#include "ui/seasonal/SeasonalTypes.h"

#include <QJSEngine>
#include <QtDebug>
#include <QtQml/qqml.h>

namespace larkspin {

namespace {

// Every engine (the panel's, a settings window's, a test's) sees the same
// process-wide object, which no engine may delete.
template <typename T>
void registerShared(const char* uri, const char* name)
{
    qmlRegisterSingletonType<T>(uri, 1, 0, name, [](QQmlEngine*, QJSEngine*) -> QObject* {
        QObject* instance = &T::shared();
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    });
}

} // namespace

void registerChromeTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Without the fonts every Symbol draws as an empty box; say so once.
    if (!SymbolCatalog::loadFonts())
        qWarning("chrome: the bundled symbol fonts did not load");
    constexpr const char* uri = "Larkspin";
    registerShared<Motion>(uri, "Motion");
    registerShared<Rendering>(uri, "Rendering");
    registerShared<Typography>(uri, "Typography");
    registerShared<SymbolCatalog>(uri, "SymbolCatalog");
    registerShared<SetupTokens>(uri, "SetupTokens");
    registerShared<SettingsDesign>(uri, "SettingsDesign");
    registerShared<SettingsTint>(uri, "SettingsTint");
    registerShared<UpdateAccent>(uri, "UpdateAccent");
    registerShared<BrandMarks>(uri, "BrandMarks");
    registerShared<SourceTiles>(uri, "SourceTiles");
    qmlRegisterType<SourceSwitcherMachine>(uri, 1, 0, "SourceSwitcherMachine");
    qmlRegisterType<ItemPicture>(uri, 1, 0, "ItemPicture");
    qmlRegisterType<PictureBands>(uri, 1, 0, "PictureBands");
    // The seek bar carries the seasonal rider and gold fill.
    registerSeasonalTypes();
}

} // namespace larkspin
