/*
 * Runs the real panel offscreen: keys go to the panel's window, the controller acts on them or
 * leaves them to the field, and the model's rows and height come back as QML items and a panel
 * frame. Each test shows the panel first, since its window and items are reached through the
 * controller. Resizing and fading are animations, so a test finishes them by name before it reads
 * the final frame or visibility.
 */
#include "search/QuickSearchViewModel.h"
#include "tests/ui/search/QuickSearchSurfaceFixture.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/ScreenGeometry.h"
#include "ui/search/QuickSearchPanelController.h"
#include "ui/search/QuickSearchPanelPolicy.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <QVariantAnimation>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Keeps the statically linked QML module in the binary. The engine looks it up by name at run
// time, so without this reference the linker could drop it. The macro declares a global symbol and
// so stands outside the namespaces.
Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {
namespace {

using test::rowIDs;
using test::searchTrack;

using test::QuickSearchPanelView;

TEST_F(QuickSearchPanelView, showsWherePlacementSaysAndFollowsTheModelsHeight)
{
    // The service callable reads this member at each call, so changing it after SetUp takes
    // effect. show(false) respects the switch, while show(true) opens the panel in spite of it.
    enabled = false;
    controller->show(false);
    EXPECT_FALSE(controller->isShown()) << "switched off";
    controller->show(true);
    ASSERT_TRUE(controller->isShown());
    FloatingPanel* panel = controller->panel();
    ASSERT_TRUE(panel);
    QScreen* screen = QGuiApplication::primaryScreen();
    const auto visible = ScreenGeometry::visibleFrame(*screen);
    // Worked out from the actual screen, so the test does not depend on the size the offscreen
    // platform reports. 56 is the height of the panel before anything is typed.
    const FrameRect expected =
        QuickSearchPanelPolicy::targetFrame(56, visible, QuickSearchPanelPolicy::anchorTop(visible));
    EXPECT_EQ(panel->frame(), expected);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(logs.contains(u"hotkey: quick search shown source=youtube"_qs));
    ASSERT_TRUE(item("quickSearchField")) << logs.join(u'\n').toStdString();

    typeText(QStringLiteral("song"));
    EXPECT_EQ(model->query(), u"song"_qs);
    // The two favourites and one hint row.
    EXPECT_EQ(rowIDs(*model).size(), 3);
    const double height = model->desiredHeight();
    // 220 in all, against 56 for the empty panel.
    EXPECT_EQ(height, 56 + 22 + 48 + 48 + 34 + 12);
    finish("quickSearchResize");
    // The old top edge is passed as the anchor, so all the growth has to go downwards.
    EXPECT_EQ(panel->frame(), QuickSearchPanelPolicy::targetFrame(height, visible, expected.maxY()));
    EXPECT_EQ(panel->frame().maxY(), expected.maxY()) << "the top edge stays put";
    EXPECT_TRUE(item("quickSearchList")->isVisible());
}

TEST_F(QuickSearchPanelView, keysMoveTheHighlightSwitchSourcesAndEscapeCloses)
{
    controller->show(false);
    typeText(QStringLiteral("song"));
    key(Qt::Key_Down);
    EXPECT_EQ(model->highlightedIndex(), 1);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(model->highlightedIndex(), 0);
    key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(model->source(), PlaybackSource::music);
    auto* name = item("quickSearchSourceName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), u"Apple Music"_qs);
    auto* keys = item("quickSearchSourceKeyHint");
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->property("text").toString(), u"Ctrl+2"_qs) << "the chip names the keys beside the source";
    key(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(model->source(), PlaybackSource::youtube);
    EXPECT_EQ(keys->property("text").toString(), u"Ctrl+1"_qs);

    // Return submits the highlighted row once: the favourite plays.
    key(Qt::Key_Return);
    // The play is the third recorded call. value() gives an empty string when the list is shorter,
    // so a missing call fails the comparison and does not stop the program.
    EXPECT_EQ(targets.calls.value(2), u"nowPlaying.play https://www.youtube.com/watch?v=vid1 focus=1"_qs);
    EXPECT_FALSE(controller->isShown()) << "a started play hides the panel";
    // isShown turns false as soon as hiding starts, but the window stays up until the fade ends.
    finish("quickSearchFade");
    EXPECT_FALSE(controller->panel()->isVisible());
    EXPECT_FALSE(item("quickSearchField")->hasActiveFocus()) << "a hidden field blinks no caret";

    controller->show(false);
    EXPECT_EQ(model->query(), u""_qs) << "every showing starts afresh";
    key(Qt::Key_Escape);
    EXPECT_FALSE(controller->isShown());
    controller->toggle();
    EXPECT_TRUE(controller->isShown());
    controller->toggle();
    EXPECT_FALSE(controller->isShown());
}

TEST_F(QuickSearchPanelView, anOpenCompositionKeepsReturnAndEscapeInTheField)
{
    controller->show(false);
    QQuickItem* field = item("quickSearchField");
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    typeText(QStringLiteral("song"));
    // Opens a composition with "ka" as preedit text and nothing committed. It is sent straight to
    // the field, as no input method is running to produce it.
    QInputMethodEvent compose(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(field, &compose);
    ASSERT_EQ(field->property("preeditText").toString(), u"ka"_qs);
    key(Qt::Key_Return);
    key(Qt::Key_Escape);
    key(Qt::Key_Down);
    // One check for each key: Escape would have closed the panel, Return would have recorded a
    // call, and Down would have moved the highlight to 1.
    EXPECT_TRUE(controller->isShown());
    EXPECT_TRUE(targets.calls.isEmpty());
    EXPECT_EQ(model->highlightedIndex(), 0);
}

TEST_F(QuickSearchPanelView, songRowsLoadTheirOwnCoverAndOtherRowsNone)
{
    Track withCover = searchTrack(u"y1"_qs, u"Alpha song"_qs, u"A"_qs, u"vid1"_qs);
    withCover.artworkURL = u"https://img.example/a.jpg"_qs;
    Track withThumbnail = searchTrack(u"y2"_qs, u"Beta song"_qs, u"B"_qs, u"vid2"_qs);
    withThumbnail.thumbnailURL = u"https://img.example/b.jpg"_qs;
    // The third song has neither address, so its cover must stay inactive, as must the hint row's.
    library.favorites = {withCover, withThumbnail, searchTrack(u"y3"_qs, u"Gamma song"_qs)};
    controller->show(false);
    typeText(QStringLiteral("song"));
    ASSERT_EQ(rowIDs(*model).size(), 4) << "three songs and the catalogue hint";
    QStringList loading;
    // Goes down the visual children, which findChild does not follow. It is a std::function
    // because the lambda has to call itself.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        for (QQuickItem* child : at->childItems()) {
            if (child->objectName() == u"quickSearchRowCover"_qs && child->property("active").toBool()) {
                auto* cover = qvariant_cast<QQuickItem*>(child->property("item"));
                // An active loader without an item adds "?", so it shows up as a wrong entry and
                // is not passed over.
                loading << (cover ? cover->property("artURL").toString() : u"?"_qs);
            }
            walk(child);
        }
    };
    walk(item("quickSearchList"));
    // The order in which rows were created does not matter.
    loading.sort();
    EXPECT_EQ(loading, (QStringList{u"https://img.example/a.jpg"_qs, u"https://img.example/b.jpg"_qs}));
}

TEST_F(QuickSearchPanelView, hostileTitlesAndLongQueriesStayText)
{
    library.favorites = {searchTrack(u"h"_qs, u"<b>bold</b> \u202Eevil\u202C 🎵 <img src=x>"_qs, u"<i>x</i>"_qs, u"vidh"_qs)};
    controller->show(false);
    // Set on the model directly, since typeText cannot send the direction override. The long query
    // only has to be survived; the next one replaces it and finds the favourite.
    model->setQuery(QString(10000, u'e') + u"\u0001\u202E"_qs);
    model->setQuery(u"bold"_qs);
    QCoreApplication::processEvents();
    ASSERT_EQ(rowIDs(*model).value(0), u"local-0-vidh[Your music]"_qs);
    QQuickItem* title = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        for (QQuickItem* child : at->childItems()) {
            // Keeps the first title met, which is compared with the favourite's own text below.
            if (!title && child->objectName() == u"quickSearchRowTitle"_qs)
                title = child;
            walk(child);
        }
    };
    walk(item("quickSearchList"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), u"<b>bold</b> \u202Eevil\u202C 🎵 <img src=x>"_qs);
    EXPECT_EQ(title->property("textFormat").toInt(), 0) << "plain text: the markup shows as typed";
}

} // namespace
} // namespace larkspin
