// A still picture shown in bands, against the same picture shown whole by
// an Image, under small squares that move every frame.
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/ItemPicture.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/ViewPictures.h"
#include "tests/ui/chrome/QmlSnippet.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin {
namespace {

// How often the threads that Qt's thread pools started in this process have
// been switched to so far: it grows whenever one of them takes work, as Qt's
// raster engine hands them a large blend or a glyph outline's fill.
qint64 pooledThreadsWork()
{
    qint64 switches = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("Thread (pooled)")) {
            continue;
        }
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (!status.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.contains("ctxt_switches:")) {
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
        }
    }
    return switches;
}

// A 300-row picture of a rounded gradient under three small squares that
// move every frame, 120 rows of it to draw again in all. Shown in bands it
// is the picture, pixel for pixel, and its frames are drawn on the window's
// own thread. Shown whole by an Image, Qt's raster engine hands each frame's
// blend of those rows to its thread pool: the control, without which the
// bands' count could not fail. (Each square is too short to be handed on.)
TEST(PictureBandsView, APanelSizedPictureInBandsIsThePictureAndDrawsOnTheWindowsOwnThread)
{
    registerChromeTypes();
    struct Case {
        const char* name;
        QByteArray shows;
        bool poolWorks;
    };
    const Case cases[] = {
        {"bands", "PictureBands { id: shows; anchors.fill: parent; picture: picture }", false},
        {"whole", "Image { id: shows; anchors.fill: parent; source: picture.url; visible: picture.current\n"
                  "  property bool shown: visible && status === Image.Ready }",
         true},
    };
    for (const Case& c : cases) {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQuickWindow window;
        window.setColor(Qt::black);
        const std::unique_ptr<QObject> root = test::showQmlSnippet(
            engine, window,
            "Item {\n"
            "  width: 286; height: 300\n"
            "  property alias shown: shows.shown\n"
            "  Rectangle {\n"
            "    id: drawn; anchors.fill: parent; radius: 26; opacity: shows.shown ? 0 : 1\n"
            "    gradient: Gradient {\n"
            "      GradientStop { position: 0; color: \"#80c83c14\" }\n"
            "      GradientStop { position: 1; color: \"#2040a0ff\" }\n"
            "    }\n"
            "  }\n"
            "  ItemPicture { id: picture; objectName: \"picture\"; anchors.fill: parent; source: drawn;\n"
            "                pictureSize: Qt.size(286, 300); key: \"one\" }\n  "
                + c.shows
                + "\n"
                  "  Item { objectName: \"strip\"; width: 120; height: 300\n"
                  "    Repeater { model: 3; Rectangle { required property int index; y: 20 + index * 100;\n"
                  "                                     width: 120; height: 40; color: \"#40ffffff\" } } }\n"
                  "}",
            QSize(286, 300));
        ASSERT_TRUE(root) << c.name;
        auto* picture = root->findChild<ItemPicture*>(QStringLiteral("picture"));
        auto* strip = root->findChild<QQuickItem*>(QStringLiteral("strip"));
        ASSERT_TRUE(picture && strip) << c.name;
        ASSERT_TRUE(test::waitUntil([&] { return root->property("shown").toBool(); }, 3000)) << c.name;

        strip->setVisible(false);
        const QImage shown = window.grabWindow();
        QImage expected(shown.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::black);
        QPainter(&expected).drawImage(0, 0, picture->image());
        EXPECT_EQ(test::largestDifference(shown, expected), 0) << c.name;

        strip->setVisible(true);
        const qint64 before = pooledThreadsWork();
        for (int frame = 0; frame < 12; ++frame) {
            strip->setX(frame * 13);
            window.grabWindow();
        }
        EXPECT_EQ(pooledThreadsWork() > before, c.poolWorks) << c.name;
    }
}

} // namespace
} // namespace larkspin
