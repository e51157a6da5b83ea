/*
 * Builds notch windows from small QML files written to a temporary directory and looks at what the
 * factory returns and logs. The fixture supplies the engine, a manual clock, the model and a log
 * list that the factory's callback fills. One test follows a good view from loading to resizing;
 * the other feeds in views that fail at different stages and expects a null window with one log
 * line each.
 */
#include "ui/notch/X11NotchWindowFactory.h"

#include "core/async/ManualClock.h"
#include "ui/notch/X11NotchWindow.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

class NotchWindowFactoryOffscreen : public ::testing::Test {
protected:
    // The counter gives each view its own path, since a QML engine caches components by URL and
    // could otherwise serve an earlier text. The file is flushed and closed when it goes out of
    // scope, before the caller can load it. EXPECT is used because ASSERT cannot return from a
    // function with a result.
    QUrl viewOf(const QByteArray& qml)
    {
        const QString path = dir.filePath(QStringLiteral("View%1.qml").arg(++views));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(qml);
        return QUrl::fromLocalFile(path);
    }

    X11NotchWindowFactory factoryFor(const QUrl& view)
    {
        // The callback writes to the fixture's list through this, so the factory must not outlive
        // the test.
        return X11NotchWindowFactory(engine, clock, view, [this](const QString& message, const QString& category) {
            EXPECT_EQ(category, u"notch"_qs);
            logs << message;
        });
    }

    // Members are destroyed in reverse order, so the directory with the views goes after the
    // engine that loaded them.
    QTemporaryDir dir;
    int views = 0;
    QQmlEngine engine;
    ManualClock clock;
    QStringList logs;
    QObject model;
};

TEST_F(NotchWindowFactoryOffscreen, theViewTakesTheModelAndFillsTheWindow)
{
    X11NotchWindowFactory factory = factoryFor(viewOf(R"(import QtQuick
Item {
    required property QtObject model
    objectName: "root of " + model.objectName
})"));
    // Only X11 lets a client place such a window.
    EXPECT_FALSE(factory.available());

    model.setObjectName(QStringLiteral("pill model"));
    const std::unique_ptr<NotchWindow> made = factory.make(&model, QRectF(570, 24, 300, 60));
    ASSERT_NE(made, nullptr) << logs.join(u'\n').toStdString();
    auto& window = static_cast<X11NotchWindow&>(*made);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.frame(), QRectF(570, 24, 300, 60));
    const QList<QQuickItem*> items = window.quickWindow().contentItem()->childItems();
    ASSERT_EQ(items.size(), 1);
    // The root builds its name from the model's, so this text appears only if the model really
    // reached the view.
    EXPECT_EQ(items.first()->objectName(), u"root of pill model"_qs);
    EXPECT_EQ(items.first()->size(), QSizeF(300, 60));

    // The clock is not advanced, so the frame and the root item's size must both be right as soon
    // as setFrame returns.
    window.setFrame(QRectF(520, 24, 400, 70), false);
    EXPECT_EQ(window.frame(), QRectF(520, 24, 400, 70));
    EXPECT_EQ(items.first()->size(), QSizeF(400, 70));
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(NotchWindowFactoryOffscreen, aViewThatCannotBeMadeGivesNoWindowAndSaysWhy)
{
    struct Case {
        const char* name;
        QUrl view;
        const char* logged;
    };
    // The prefix tells the stage: "not loaded" when the QML cannot be read or parsed, "not made"
    // when it loads but gives no usable root. The last view does declare the model, so only its
    // root's type can fail it.
    const Case cases[] = {
        {"broken QML", viewOf("import QtQuick\nItem { width: }"), "notch: view not loaded: "},
        {"missing file", QUrl::fromLocalFile(dir.filePath(QStringLiteral("Missing.qml"))), "notch: view not loaded: "},
        {"root takes no model", viewOf("import QtQuick\nItem {}"), "notch: view not made: "},
        {"root is no item", viewOf("import QtQml\nQtObject { required property QtObject model }"),
         "notch: view not made: its root is no item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the count below covers this view's message alone.
        logs.clear();
        X11NotchWindowFactory factory = factoryFor(c.view);
        EXPECT_EQ(factory.make(&model, QRectF(0, 0, 300, 60)), nullptr);
        ASSERT_EQ(logs.size(), 1);
        EXPECT_TRUE(logs.first().startsWith(QLatin1String(c.logged))) << logs.first().toStdString();
    }
}

} // namespace
} // namespace larkspin
