/*
 * Exercises the chrome's QML module in a real window: its singletons, bundled symbol fonts,
 * buttons, hover tracking and window dragging. A test passes a QML snippet to the fixture's show,
 * looks items up by objectName, sends pointer events through mouse or click, and reads the results
 * back as properties, pixels or the window's position. The Motion singleton is shared by the whole
 * process, so the fixture resets it on both sides of a test.
 */
#include "ui/chrome/ChromeTypes.h"
#include "tests/ui/chrome/QmlSnippet.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/SymbolCatalog.h"
#include "ui/chrome/Typography.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

// Once for the whole executable: its other view tests load the module too.
Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {
namespace {

class ChromeView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The types are registered and the import path added before a test builds its snippet,
        // since the import of Larkspin is resolved while the QML loads.
        registerChromeTypes();
        Motion::shared().setReduceMotion(false);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    void TearDown() override { Motion::shared().setReduceMotion(false); }

    // Builds the QML (which imports QtQuick and Larkspin) in a shown window.
    QQuickItem* show(const QByteArray& body, QSize size = {120, 80})
    {
        // The fixture keeps ownership of the built object and hands out a plain pointer, which is
        // null when nothing was built or the root is not an item. Tests therefore assert on it
        // first.
        root = test::showQmlSnippet(engine, window, body, size);
        return qobject_cast<QQuickItem*>(root.get());
    }

    // Searches by objectName below the root, not the root itself, and gives null when the name or
    // the type does not match.
    template <typename T = QQuickItem>
    T* find(const char* name) const
    {
        return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    void mouse(QEvent::Type type, QPointF at)
    {
        // Rounded to whole pixels, in the window's own coordinates. A type other than press or
        // release is sent as a move.
        const QPoint point = at.toPoint();
        if (type == QEvent::MouseButtonPress)
            QTest::mousePress(&window, Qt::LeftButton, {}, point);
        else if (type == QEvent::MouseButtonRelease)
            QTest::mouseRelease(&window, Qt::LeftButton, {}, point);
        else
            QTest::mouseMove(&window, point);
        // Lets queued work, such as deferred signals and window changes, run before the test reads
        // the outcome.
        QCoreApplication::processEvents();
    }

    void click(QPointF at)
    {
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
    }

    // Members are destroyed in reverse order, so the QML objects go first, then the window, and
    // the engine last. Moving the engine below root would leave live QML objects without their
    // engine.
    QQmlEngine engine;
    FloatingPanel window; // has the `movable` flag the drag handle honours
    std::unique_ptr<QObject> root;
};

TEST_F(ChromeView, OneImportGivesSingletonsAndModuleFiles)
{
    // The button sits inside a Component, so it is never instantiated here; the snippet only has
    // to compile, which already requires the ControlButton type to resolve from the same import as
    // the singletons.
    QQuickItem* item = show(R"(
        Item {
            property int snapMs: Motion.snapDuration
            property string face: Typography.family("rounded")
            property Component button: Component { ControlButton { systemName: "play.fill" } }
        })");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->property("snapMs").toInt(), Motion::shared().snapDuration());
    EXPECT_EQ(item->property("face").toString(), QStringLiteral("Inter"));
}

TEST_F(ChromeView, NumbersThatCountInPlaceUseAFaceWhoseDigitsLineUp)
{
    QQuickItem* item = show(R"(Item { property string digits: Typography.digits })");
    ASSERT_TRUE(item);
    const QString digits = item->property("digits").toString();
    EXPECT_EQ(digits, Typography::digits());
    EXPECT_TRUE(Typography::digitsLineUp(digits)) << digits.toStdString();
    // A face that is not installed is passed over; with none left, the fixed-pitch face.
    const QString fallback = Typography::digitsFamilyAmong({QStringLiteral("No Such Face 1234")});
    EXPECT_EQ(fallback, QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
    EXPECT_TRUE(Typography::digitsLineUp(fallback));
    EXPECT_FALSE(Typography::digitsLineUp(QStringLiteral("No Such Face 1234")));
}

TEST_F(ChromeView, EveryTableGlyphIsInTheBundledFonts)
{
    // QDir reads resources through the ":/" form, while the QML import path for the same tree is
    // written as a "qrc:/" URL.
    const QDir fonts(QStringLiteral(":/qt/qml/Larkspin/fonts"));
    const QStringList files = fonts.entryList({QStringLiteral("*.ttf")});
    // The exact count guards the loop below: with an empty or shortened list, it would pass
    // without looking at the fonts that are gone.
    ASSERT_EQ(files.size(), 10);
    for (const QString& file : files) {
        const QRawFont font(fonts.filePath(file), 16);
        ASSERT_TRUE(font.isValid()) << file.toStdString();
        // A font file belongs to the filled or the outline family, and a glyph is looked for only
        // in files of its own family. Each weight is a separate file, so a glyph absent from just
        // one of them is still reported, by name and file.
        const bool filled = font.familyName() == QLatin1String(SymbolCatalog::filledFamily);
        EXPECT_TRUE(filled || font.familyName() == QLatin1String(SymbolCatalog::outlineFamily)) << file.toStdString();
        for (const QString& name : SymbolCatalog::names()) {
            const auto glyph = SymbolCatalog::glyph(name);
            if (glyph->filled == filled)
                EXPECT_TRUE(font.supportsCharacter(glyph->codepoint)) << name.toStdString() << " in " << file.toStdString();
        }
    }
}

TEST_F(ChromeView, SymbolDrawsItsGlyphFromTheBundledFont)
{
    QQuickItem* item = show(R"(
        Rectangle {
            color: "black"; width: 40; height: 40
            Symbol { objectName: "symbol"; anchors.centerIn: parent; name: "play.fill"; size: 24; weight: "semibold"; color: "white" }
        })");
    ASSERT_TRUE(item);
    auto* symbol = find("symbol");
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->implicitWidth(), 24);
    EXPECT_EQ(symbol->implicitHeight(), 24);
    auto* text = find("symbolGlyph");
    ASSERT_TRUE(text);
    EXPECT_GT(text->property("contentWidth").toReal(), 0);
    // QFontInfo tells which family was really used. The item's font property would merely repeat
    // the requested name, even if another face had been substituted.
    EXPECT_EQ(QFontInfo(text->property("font").value<QFont>()).family(), QLatin1String(SymbolCatalog::filledFamily));

    const QImage image = window.grabWindow();
    int lit = 0;
    // Each pixel brighter than mid-grey adds one, as the comparison yields 0 or 1. The glyph is
    // white on black, so the sum is roughly the area it fills.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            lit += qGray(image.pixel(x, y)) > 128;
    EXPECT_GT(lit, 40); // a solid triangle, not a blank or a hairline box
}

TEST_F(ChromeView, ControlButtonSizesDimsAndClicks)
{
    QQuickItem* item = show(R"(
        Row {
            property int clicks: 0
            property alias plainEnabled: plain.enabled
            ControlButton { objectName: "big"; systemName: "play.fill"; emphasized: true; onClicked: parent.clicks += 1 }
            ControlButton { id: plain; objectName: "plain"; systemName: "forward.end.fill"; enabled: false; onClicked: parent.clicks += 100 }
        })");
    ASSERT_TRUE(item);
    auto* big = find("big");
    auto* plain = find("plain");
    ASSERT_TRUE(big && plain);
    EXPECT_EQ(big->width(), 34);
    EXPECT_EQ(plain->width(), 22);
    EXPECT_EQ(plain->height(), 22);
    EXPECT_TRUE(big->findChild<QQuickItem*>(QStringLiteral("controlButtonDisc"))->isVisible());
    EXPECT_FALSE(plain->findChild<QQuickItem*>(QStringLiteral("controlButtonDisc"))->isVisible());
    EXPECT_DOUBLE_EQ(plain->opacity(), 0.35);
    EXPECT_DOUBLE_EQ(big->opacity(), 1.0);

    // The Row has no spacing, so the 34 px button spans x 0 to 34 and the 22 px one starts at 34:
    // the two points are their centres, (17, 17) and (45, 11). The disabled button would add 100,
    // so a click that leaked through would show as 101 instead of 1.
    click({17, 17});
    click({34 + 11, 11}); // disabled: nothing
    EXPECT_EQ(item->property("clicks").toInt(), 1);
    EXPECT_EQ(big->property("pressTick").toInt(), 1);
}

TEST_F(ChromeView, OnlyAnEmphasizedButtonPulsesWhenItsSymbolChanges)
{
    QQuickItem* item = show(R"(
        Row {
            ControlButton { objectName: "big"; systemName: "play.fill"; emphasized: true }
            ControlButton { objectName: "plain"; systemName: "play.fill" }
        })");
    ASSERT_TRUE(item);
    auto* big = find("big");
    auto* plain = find("plain");
    EXPECT_EQ(big->property("pulseTick").toInt(), 0); // not on first appearance
    // The second assignment repeats the value and so is no change. One pulse for the big button
    // shows that the tick follows changes, not assignments.
    for (auto* button : {big, plain}) {
        button->setProperty("systemName", QStringLiteral("pause.fill"));
        button->setProperty("systemName", QStringLiteral("pause.fill"));
    }
    EXPECT_EQ(big->property("pulseTick").toInt(), 1);
    EXPECT_EQ(plain->property("pulseTick").toInt(), 0);
    EXPECT_EQ(big->findChild<QQuickItem*>(QStringLiteral("controlButtonSymbol"))->property("name").toString(),
              QStringLiteral("pause.fill"));
}

TEST_F(ChromeView, HoverTrackingReportsChangesOnlyAndLetsClicksThrough)
{
    QQuickItem* item = show(R"(
        Item {
            width: 100; height: 60
            property var reports: []
            property int clicks: 0
            MouseArea { anchors.fill: parent; onClicked: parent.clicks += 1 }
            Item {
                x: 10; y: 10; width: 40; height: 40
                HoverTracking { onHoverChanged: inside => reports = reports.concat([inside]) }
            }
            Item {
                x: 60; y: 10; width: 0; height: 0
                HoverTracking { objectName: "empty"; onHoverChanged: inside => reports = reports.concat(["empty"]) }
            }
        })");
    ASSERT_TRUE(item);
    // Wherever the pointer rested when the window opened, the tracker has
    // reported the state it found, and each later report is a change.
    mouse(QEvent::MouseMove, {80, 55});
    // The first move ends at (80, 55), outside the tracker that covers 10 to 50 on both axes, so
    // the last opening report must be false whatever came before it.
    const QVariantList opening = item->property("reports").toList();
    ASSERT_FALSE(opening.isEmpty());
    EXPECT_EQ(opening.last(), QVariant(false));
    for (qsizetype i = 1; i < opening.size(); ++i)
        EXPECT_NE(opening[i], opening[i - 1]);

    // Drops the opening reports, whose number depends on where the pointer started, so that the
    // list below can be compared exactly.
    item->setProperty("reports", QVariantList{});
    // Entering at (20, 20) reports true, and (25, 25) is still inside, so it adds nothing. Moving
    // to (60, 10) leaves and reports false; that point is also the origin of the zero-size
    // tracker, which would add "empty" if it reacted. (90, 50) is still outside, and the return to
    // (20, 20) reports true.
    mouse(QEvent::MouseMove, {20, 20});
    mouse(QEvent::MouseMove, {25, 25});
    mouse(QEvent::MouseMove, {60, 10}); // over the zero-size tracker
    mouse(QEvent::MouseMove, {90, 50});
    mouse(QEvent::MouseMove, {20, 20});
    EXPECT_EQ(item->property("reports").toList(), (QVariantList{true, false, true}));

    // The click goes to the control under the tracker.
    click({20, 20});
    EXPECT_EQ(item->property("clicks").toInt(), 1);
}

TEST_F(ChromeView, ReduceMotionKeepsAPressedButtonsSize)
{
    Motion::shared().setReduceMotion(true);
    QQuickItem* item = show(R"(
        ControlButton { systemName: "play.fill"; emphasized: true })");
    ASSERT_TRUE(item);
    mouse(QEvent::MouseButtonPress, {17, 17});
    // The scale is applied to the parent of the frame, so that item is the one to measure. Its
    // pressed flag is checked as well, because a press that never arrived would also leave the
    // scale at 1.
    auto* feedback = item->findChild<QQuickItem*>(QStringLiteral("controlButtonFrame"))->parentItem();
    EXPECT_TRUE(feedback->property("pressed").toBool());
    EXPECT_DOUBLE_EQ(feedback->scale(), 1.0);
    mouse(QEvent::MouseButtonRelease, {17, 17});
}

TEST_F(ChromeView, DragHandleMovesAMovableWindowAfterSixPixels)
{
    QQuickItem* item = show(R"(
        Item {
            width: 100; height: 60
            property int clicks: 0
            WindowDragHandle { anchors.fill: parent }
            MouseArea { width: 30; height: 30; onClicked: parent.clicks += 1 }
        })",
                            {100, 60});
    ASSERT_TRUE(item);
    // A known start is needed, as the positions expected below are all worked out from (200, 150).
    window.setPosition(200, 150);
    QCoreApplication::processEvents();

    // The content's own click still works and moves nothing.
    click({10, 10});
    EXPECT_EQ(item->property("clicks").toInt(), 1);

    // A wobble under 6 px moves nothing.
    mouse(QEvent::MouseButtonPress, {60, 20});
    // The furthest point is (4, 4) from the press, about 5.7 px in a straight line and so just
    // short of the limit.
    mouse(QEvent::MouseMove, {63, 22});
    mouse(QEvent::MouseMove, {64, 24});
    mouse(QEvent::MouseButtonRelease, {64, 24});
    EXPECT_EQ(window.position(), QPoint(200, 150));

    // A drag: the window follows the pointer from where the drag began, so
    // it moves by the travel after the first 6 px.
    mouse(QEvent::MouseButtonPress, {60, 20});
    QPoint pointer(60, 20);
    for (int step = 0; step < 5; ++step) {
        // The first step travels about 8.2 px, which passes the limit and starts the drag without
        // moving the window. The four steps left move it by 4 × (8, 2) = (32, 8). Events carry
        // window coordinates, so the distance the window has already moved is taken off: at the
        // third step the pointer is at (84, 26), the window has moved (8, 2), and the event is
        // sent at (76, 24).
        pointer += QPoint(8, 2);
        // The pointer's screen place stays put while the window moves under it.
        const QPoint local = pointer - (window.position() - QPoint(200, 150));
        mouse(QEvent::MouseMove, local);
    }
    mouse(QEvent::MouseButtonRelease, pointer - (window.position() - QPoint(200, 150)));
    EXPECT_EQ(window.position(), QPoint(200 + 32, 150 + 8));

    // Not movable: stays.
    window.setMovable(false);
    mouse(QEvent::MouseButtonPress, {60, 20});
    // Travels 40 px, far past the limit, so only the movable flag can be what holds the window.
    // The points need no correction because the window is expected to stay where the last drag
    // left it.
    for (int step = 1; step <= 5; ++step)
        mouse(QEvent::MouseMove, QPoint(60 + 8 * step, 20));
    mouse(QEvent::MouseButtonRelease, {100, 20});
    EXPECT_EQ(window.position(), QPoint(232, 158));
}

} // namespace
} // namespace larkspin
