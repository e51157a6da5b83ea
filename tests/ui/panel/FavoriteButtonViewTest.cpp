#include "artwork/ArtworkService.h"
#include "core/async/ManualClock.h"
#include "tests/support/RealTimeWait.h"
#include "tests/ui/panel/PanelViewTypes.h"
#include "ui/artwork/ArtworkViewTypes.h"

#include <QColor>
#include <QFile>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace larkspin::test {
namespace {

// The heart button alone, offscreen, over an object with the heart's members.
class HeartButtonView : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerPanelViewTypes();

        const QString path = dir.filePath(QStringLiteral("HeartHost.qml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(import QtQuick
import Larkspin
Item {
    property QtObject heart: QtObject {
        property bool isFavorite: false
        property bool enabled: true
        property string help: ""
        property int tick: 0
        property bool syncsToSpotify: false
        property bool ghostStyle: false
        property int ghostLikeTick: 0
        function toggle() { tick += 1 }
    }
    FavoriteButton { objectName: "heartBody"; width: 76; heart: parent.heart }
}
)");
        file.close();
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Every type of the module is registered before this executable's
        // first engine imports it, whichever test runs first.
        registerArtworkViewTypes(artwork, clock, *view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(QUrl::fromLocalFile(path));
        ASSERT_EQ(view->status(), QQuickView::Ready);
        view->resize(76, 40);
        view->show();
        QCoreApplication::processEvents();
        heart = view->rootObject()->property("heart").value<QObject*>();
        ASSERT_TRUE(heart);
    }

    QQuickItem* item(const char* name) const
    {
        return view->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    // The colour an item draws, as its `color` property reads.
    static bool sameColour(const QQuickItem* it, const QColor& expected)
    {
        const QColor c = it->property("color").value<QColor>();
        const auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
        return near(c.redF(), expected.redF()) && near(c.greenF(), expected.greenF())
            && near(c.blueF(), expected.blueF()) && near(c.alphaF(), expected.alphaF());
    }

    QTemporaryDir dir;
    QNetworkAccessManager network;
    ManualClock clock;
    ArtworkService artwork{network, clock};
    std::unique_ptr<QQuickView> view;
    QObject* heart = nullptr;
};

// The green dot marks a heart that writes to the Spotify library: on the
// circle's top-trailing corner, 1 pt out each way, and not dimmed with a
// heart that cannot be used yet.
TEST_F(HeartButtonView, TheSpotifyDotSitsOnTheCircleCornerUndimmed)
{
    QQuickItem* dot = item("spotifySyncDot");
    QQuickItem* circle = item("favoriteButton");
    ASSERT_TRUE(dot && circle);
    EXPECT_FALSE(dot->isVisible());

    heart->setProperty("syncsToSpotify", true);
    heart->setProperty("enabled", false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(dot->isVisible());
    const QRectF circleBox = circle->mapRectToScene(QRectF(0, 0, circle->width(), circle->height()));
    const QRectF dotBox = dot->mapRectToScene(QRectF(0, 0, dot->width(), dot->height()));
    EXPECT_EQ(dotBox.size(), QSizeF(5, 5));
    EXPECT_DOUBLE_EQ(dotBox.right(), circleBox.right() + 1);
    EXPECT_DOUBLE_EQ(dotBox.top(), circleBox.top() - 1);
    EXPECT_DOUBLE_EQ(circle->opacity(), 0.4);
    EXPECT_DOUBLE_EQ(dot->opacity() * dot->parentItem()->opacity(), 1.0);
    EXPECT_TRUE(sameColour(dot, QColor::fromRgbF(0.11f, 0.73f, 0.33f, 0.95f)));
}

// A liked song in the Halloween week turns the heart the ghost's colour,
// and back to white when the season or the like ends.
TEST_F(HeartButtonView, TheGhostStyleColoursTheHeart)
{
    QQuickItem* symbol = item("favoriteSymbol");
    ASSERT_TRUE(symbol);
    heart->setProperty("isFavorite", true);
    QCoreApplication::processEvents();
    const QColor white = QColor::fromRgbF(1, 1, 1, 0.95f);
    const QColor ghost = QColor::fromRgbF(0.8f, 0.7f, 1.0f, 1.0f);
    EXPECT_TRUE(waitUntil([&] { return sameColour(symbol, white); }, 2000));

    heart->setProperty("ghostStyle", true);
    EXPECT_TRUE(waitUntil([&] { return sameColour(symbol, ghost); }, 2000));
    heart->setProperty("ghostStyle", false);
    EXPECT_TRUE(waitUntil([&] { return sameColour(symbol, white); }, 2000));
}

} // namespace
} // namespace larkspin::test
