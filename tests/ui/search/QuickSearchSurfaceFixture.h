#pragma once

#include "tests/search/QuickSearchViewModelFixture.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/librarypage/LibraryPageTypes.h"

#include <QQmlEngine>

namespace larkspin::test {

// A quick-search surface's view test: the QML module's engine, no motion,
// and two YouTube favourites ("Alpha song", "Beta song") to find.
class QuickSearchSurfaceTest : public QuickSearchViewModelTest {
protected:
    void prepareSurface()
    {
        registerChromeTypes();
        registerLibraryPageTypes();
        Motion::shared().setReduceMotion(true);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        library.favorites = {searchTrack(u"y1"_qs, u"Alpha song"_qs, u"A"_qs, u"vid1"_qs),
                             searchTrack(u"y2"_qs, u"Beta song"_qs, u"B"_qs, u"vid2"_qs)};
        settings.setPlaybackSource(PlaybackSource::youtube);
    }

    QQmlEngine engine;
};

} // namespace larkspin::test
