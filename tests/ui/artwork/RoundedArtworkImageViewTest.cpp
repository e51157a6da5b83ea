#include "artwork/ArtworkService.h"
#include "core/async/ManualClock.h"
#include "ui/artwork/ArtworkImageStore.h"
#include "ui/artwork/ArtworkViewBackend.h"
#include "ui/artwork/ArtworkViewTypes.h"

#include "tests/support/TempAppFolders.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickPaintedItem>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin {
namespace {

const QColor kLeft(200, 40, 40);
const QColor kRight(40, 40, 200);
const QColor kBackdrop(40, 160, 40);
const QColor kClear(0, 0, 0, 0);

// The painted cover item over a stored image whose left half and right half
// differ, painted straight into an image of the item's size.
class RoundedArtworkImageView : public test::TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        ArtworkService::Options options;
        options.settingsPath = path(QStringLiteral("artwork-settings.ini"));
        service = std::make_unique<ArtworkService>(network, clock, options);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        registerArtworkViewTypes(*service, clock, engine);
    }

    // Halves of kLeft and kRight, or all `fill` when given.
    QString stored(int width, int height, QColor fill = {})
    {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(0, 0, width / 2, height, fill.isValid() ? fill : kLeft);
        painter.fillRect(width / 2, 0, width - width / 2, height, fill.isValid() ? fill : kRight);
        painter.end();
        return QStringLiteral("image://larkspinartwork/") + ArtworkViewBackend::of(&engine)->store()->add(image);
    }

    // `props` go on the painted item, a 100 x 100 square inside a square of
    // the same size scaled by `between`; the outer square is `frame`.
    QImage paint(const QString& source, const QString& props, double between = 1.0)
    {
        QQmlComponent component(&engine);
        component.setData(QStringLiteral(R"(
            import QtQuick
            import Larkspin
            Item {
                id: outer
                width: 100; height: 100
                Item {
                    anchors.fill: parent
                    scale: %1
                    RoundedArtworkImage {
                        objectName: "painted"
                        anchors.fill: parent
                        source: "%2"
                        %3
                    }
                }
            }
        )").arg(between).arg(source, props).toUtf8(), QUrl(QStringLiteral("qrc:/rounded-test/Test.qml")));
        std::unique_ptr<QObject> root(component.create());
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (!root) {
            return {};
        }
        auto* item = root->findChild<QQuickPaintedItem*>(QStringLiteral("painted"));
        QImage out(100, 100, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        item->paint(&painter);
        return out;
    }

    ManualClock clock;
    QNetworkAccessManager network;
    QQmlEngine engine;
    std::unique_ptr<ArtworkService> service;
};

// Where each fill, zoom and rounding puts the halves and the clear corners.
TEST_F(RoundedArtworkImageView, PlacesTheCoverAndClearsOnlyOutsideTheRoundedFrame)
{
    struct Probe {
        int x;
        int y;
        QColor colour;
    };
    struct Case {
        const char* name;
        QSize image;
        const char* props;
        double between;
        std::vector<Probe> probes;
        bool onBackdrop = false;
    };
    const Case cases[] = {
        {"no radius: the whole square", {100, 100}, "", 1.0,
         {{0, 0, kLeft}, {99, 0, kRight}, {0, 99, kLeft}, {99, 99, kRight}}},
        {"rounded: corners clear, the edge just inside drawn", {100, 100}, "cornerRadius: 20", 1.0,
         {{1, 1, kClear}, {98, 98, kClear}, {7, 7, kLeft}, {92, 92, kRight}, {0, 50, kLeft}, {99, 50, kRight}}},
        // A 2:1 cover cropped shows its middle half: the halves meet at the centre.
        {"cropped wide cover", {200, 100}, "", 1.0, {{0, 0, kLeft}, {49, 50, kLeft}, {51, 50, kRight}}},
        {"fitted wide cover leaves bands", {200, 100}, "fitsContent: true", 1.0,
         {{50, 10, kClear}, {20, 50, kLeft}, {80, 50, kRight}, {50, 90, kClear}}},
        {"tiled wide cover: fitted over its fill", {200, 100}, "fitsOverFill: true; zoom: 2", 1.0,
         {{50, 10, kBackdrop}, {20, 50, kLeft}, {80, 50, kRight}, {50, 90, kBackdrop}}, true},
        // Zoom 2 about the centre: the middle half, its halves meeting at the centre.
        {"zoomed cover", {100, 100}, "zoom: 2", 1.0, {{0, 50, kLeft}, {45, 50, kLeft}, {55, 50, kRight}}},
        // Scaled by 1.25 inside the frame: the frame is (10, 10)-(90, 90)
        // here, its radius 16, so its corners stay put on screen.
        {"frame beyond a scaled parent", {100, 100}, "cornerRadius: 20; frame: outer", 1.25,
         {{5, 50, kClear}, {12, 50, kLeft}, {94, 50, kClear}, {12, 12, kClear}, {16, 16, kLeft}, {50, 5, kClear}}},
    };
    for (const Case& c : cases) {
        QString props = QString::fromLatin1(c.props);
        if (c.onBackdrop) {
            props += QStringLiteral("; backdropSource: \"%1\"").arg(stored(50, 50, kBackdrop));
        }
        const QImage out = paint(stored(c.image.width(), c.image.height()), props, c.between);
        ASSERT_FALSE(out.isNull()) << c.name;
        for (const Probe& p : c.probes) {
            const QColor got = out.pixelColor(p.x, p.y);
            if (p.colour.alpha() == 0) {
                EXPECT_EQ(got.alpha(), 0) << c.name << " at " << p.x << "," << p.y;
            } else {
                EXPECT_EQ(got, p.colour) << c.name << " at " << p.x << "," << p.y << ": "
                                         << got.name(QColor::HexArgb).toStdString();
            }
        }
    }
}

} // namespace
} // namespace larkspin
