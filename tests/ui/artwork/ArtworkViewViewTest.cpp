/*
 * Runs the real QML ArtworkView in a window over a real artwork service, and follows a PNG from
 * disk to the drawn layer and out again on the clear marker. SetUp registers the types, creates
 * the item and places it in the window; the test then works through QML properties and child
 * object names. The manual clock is never advanced, while the load itself is awaited in real time.
 */
#include "artwork/ArtworkService.h"
#include "core/async/ManualClock.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/chrome/ChromeTypes.h"

#include "tests/support/RealTimeWait.h"
#include "tests/support/TempAppFolders.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

// Pulls in the statically linked plugin; without it the QML import of Larkspin could not be
// resolved.
Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {
namespace {

class ArtworkViewView : public test::TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        ArtworkService::Options options;
        options.settingsPath = path(QStringLiteral("artwork-settings.ini"));
        service = std::make_unique<ArtworkService>(network, clock, options);
        // Must come before the component is created, since the view needs the service and the
        // registered types.
        registerArtworkViewTypes(*service, clock, engine);

        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Larkspin
            ArtworkView {
                property real lastAspect: 0
                width: 120; height: 120; animateSwap: true; maxRetryAttempts: 5
                onImageAspect: (ratio) => lastAspect = ratio
            }
        )", QUrl(QStringLiteral("qrc:/artwork-test/Test.qml")));
        view.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        // Sets the visual parent only; the unique_ptr still owns the item.
        view->setParentItem(window.contentItem());
        window.resize(120, 120);
    }

    void TearDown() override
    {
        // Destroys the item while the engine, service and window it uses are still alive.
        view.reset();
        TempAppFolders::TearDown();
    }

    QQuickItem* child(const char* name) const
    {
        return view->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    QString writePng(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(200, 120, 40));
        const QString file = path(name);
        // An ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(image.save(file, "PNG"));
        return file;
    }

    ManualClock clock;
    QNetworkAccessManager network;
    QQmlEngine engine;
    std::unique_ptr<ArtworkService> service;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;
};

TEST_F(ArtworkViewView, ShowsACoverFromDiskAndDropsItForTheClearMarker)
{
    const QString file = writePng(QStringLiteral("cover.png"), 300, 150);
    view->setProperty("artPath", file);

    QQuickItem* placeholder = child("artworkPlaceholder");
    QQuickItem* currentLayer = child("artworkCurrentLayer");
    ASSERT_TRUE(placeholder && currentLayer);
    EXPECT_TRUE(placeholder->isVisible()) << "nothing loads before the window shows";

    // Showing the window puts the view on screen and so starts the load.
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return view->property("hasImage").toBool(); }));
    auto* image = qvariant_cast<QQuickItem*>(currentLayer->property("imageItem"));
    ASSERT_TRUE(image);
    EXPECT_TRUE(currentLayer->isVisible());
    EXPECT_FALSE(placeholder->isVisible());
    // Guards the division below.
    ASSERT_GT(image->implicitHeight(), 0);
    EXPECT_DOUBLE_EQ(image->implicitWidth() / image->implicitHeight(), 2.0);
    EXPECT_FALSE(view->property("isLoading").toBool());
    // Starts at 0 in the QML above, so 2.0 proves the signal arrived.
    EXPECT_DOUBLE_EQ(view->property("lastAspect").toDouble(), 2.0);

    view->setProperty("artPath", QStringLiteral("__LARKSPIN_CLEAR_ART__"));
    // Read without waiting, because a clear takes effect inside the property write.
    EXPECT_FALSE(view->property("hasImage").toBool());
    EXPECT_FALSE(currentLayer->isVisible());
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_FALSE(child("artworkPlaceholderShimmer")->isVisible()) << "no shimmer after a clear";
    EXPECT_TRUE(currentLayer->property("source").toString().isEmpty());
}

} // namespace
} // namespace larkspin
