/*
 * Supplies what the search surface tests share: a QML engine with the types registered, two
 * favourites to find, and a panel fixture that types into the real window. A derived fixture calls
 * prepareSurface, then makes the model, then its controller, each step using what the one before
 * set up. The helpers process pending events after acting, so a test can check the outcome on its
 * next line.
 */
#pragma once

#include "tests/search/QuickSearchViewModelFixture.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/Motion.h"
#include "ui/librarypage/LibraryPageTypes.h"
#include "ui/search/QuickSearchPanelController.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QVariantAnimation>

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

    // Lives in the base class, so it outlasts the members of derived fixtures that use it.
    QQmlEngine engine;
};

// The real panel and view, offscreen, over the model on scripted stores.
class QuickSearchPanelView : public QuickSearchSurfaceTest {
protected:
    void SetUp() override
    {
        // A derived fixture that wants other sources sets them before calling this SetUp, because
        // the model is made here.
        prepareSurface();
        makeModel();
        // The callables capture the fixture and read enabled and pointer at each call, so a test
        // may change either after SetUp.
        controller = std::make_unique<QuickSearchPanelController>(QuickSearchPanelController::Services{
            engine, logTo(), [this] { return enabled; }, [] { return true; }, [] { return false; },
            [this] { return pointer; }});
        controller->configure(model.get());
    }
    void TearDown() override
    {
        // The controller was given a raw pointer to the model, so it goes first.
        controller.reset();
        model.reset();
    }

    QQuickItem* item(const char* name) const
    {
        // Null while the panel has no content or no item of that name, so tests assert the result
        // before using it.
        return controller->content() ? controller->content()->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    }
    // Jumps a running animation to its end.
    void finish(const char* name)
    {
        if (auto* animation = controller->findChild<QVariantAnimation*>(QLatin1String(name))) {
            // Setting the time to the full duration ends the animation the normal way, so whatever
            // waits for its end still runs. An idle or unknown animation is left alone.
            if (animation->state() == QAbstractAnimation::Running)
                animation->setCurrentTime(animation->duration());
        }
        QCoreApplication::processEvents();
    }
    void typeText(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClick(controller->panel(), c.toLatin1());
        QCoreApplication::processEvents();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(controller->panel(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

    bool enabled = true;
    QPointF pointer{10, 10};
    std::unique_ptr<QuickSearchPanelController> controller;
};

} // namespace larkspin::test
