/*
 * Presses keys in an offscreen window and checks what reaches the pane's controller, the model
 * behind it, the QML items and the log. PanelState is the shared switch: a test sets its open
 * flag, the controller reacts to it, and Escape or a started play clears the same flag again. The
 * tests with a view load the pane, configure the controller and then open, because opening looks
 * for a field to focus. Time comes from the manual clock, so focus retries happen as a test
 * advances it. The last test needs no window and checks the button's wording.
 */
#include "core/async/ManualClock.h"
#include "search/QuickSearchViewModel.h"
#include "tests/ui/search/QuickSearchSurfaceFixture.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/PanelState.h"
#include "ui/search/PopoverSearchPaneController.h"
#include "ui/search/PopoverSearchPolicy.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::searchTrack;

// The real pane view in an offscreen window standing for the player panel,
// over the pane's own model (recents under an empty query) on scripted stores.
class PopoverSearchPaneView : public test::QuickSearchSurfaceTest {
protected:
    void SetUp() override
    {
        // The QML types and the import path have to be registered before loadPane compiles the
        // pane.
        prepareSurface();
        makeModel(true);
        window.resize(360, 420);
        controller = std::make_unique<PopoverSearchPaneController>(clock, nullptr, logTo());
    }
    void TearDown() override
    {
        // The controller goes first because it was given raw pointers to the model and the panel
        // state. The pane is deleted by hand, as setParentItem gives it a visual parent but no
        // owner, and it goes before the model it is bound to. In a test that loads no pane the
        // pointer is null and the delete does nothing.
        controller.reset();
        delete pane;
        model.reset();
    }

    // The pane in the window, as the player view loads it when the pane shows.
    void loadPane(const QVariantMap& extra = {})
    {
        // A failed ASSERT in here ends this helper but not the test that called it. The model is
        // inserted after the extras, so it replaces any "model" entry among them, and it is passed
        // as an initial property so that the bindings have it from their first evaluation.
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/PopoverSearchPane.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        QVariantMap properties = extra;
        properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get()));
        pane = qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties));
        ASSERT_TRUE(pane) << component.errorString().toStdString();
        pane->setParentItem(window.contentItem());
        pane->setSize(window.size());
    }
    void configure() { controller->configure(model.get(), &panelState, [this] { return &window; }); }
    void open()
    {
        panelState.setSearchPaneOpen(true);
        QCoreApplication::processEvents();
    }
    QQuickItem* item(const char* name) const { return pane->findChild<QQuickItem*>(QLatin1String(name)); }
    void typeText(const QString& text)
    {
        // Latin-1 characters only: toLatin1 gives 0 for anything else, which would not type the
        // character.
        for (QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
        QCoreApplication::processEvents();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(&window, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

    QQuickWindow window;
    PanelState panelState;
    QQuickItem* pane = nullptr;
    std::unique_ptr<PopoverSearchPaneController> controller;
};

TEST_F(PopoverSearchPaneView, openingPreparesOnceFocusesTheFieldAndClosingEndsTheSearch)
{
    loadPane();
    configure();
    EXPECT_FALSE(controller->isOpen()) << "closed at launch";
    // Taken before opening, so the check below counts presentations from here and does not rely on
    // the model's starting value.
    const int before = model->presentation();
    open();
    panelState.setSearchPaneOpen(true);
    EXPECT_TRUE(controller->isOpen());
    EXPECT_EQ(model->presentation(), before + 1) << "a second true opens nothing";
    EXPECT_TRUE(logs.contains(u"player: search pane shown source=youtube"_qs));
    QQuickItem* field = item("searchPaneField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus());

    typeText(QStringLiteral("song"));
    EXPECT_EQ(model->query(), u"song"_qs);
    // Either state is fine here: the search may still be running or may already have delivered
    // rows.
    EXPECT_TRUE(model->isSearching() || !model->rows().isEmpty());
    key(Qt::Key_Down);
    EXPECT_EQ(model->highlightedIndex(), 1);

    key(Qt::Key_Escape);
    EXPECT_FALSE(panelState.searchPaneOpen()) << "Escape closes the pane";
    EXPECT_FALSE(controller->isOpen());
    EXPECT_FALSE(field->hasActiveFocus()) << "the field gives the keyboard up";
    EXPECT_TRUE(logs.contains(u"player: search pane closed"_qs));
    // The highlight stood at 1 when the pane closed, so a Down that still got through would move
    // it or wrap it round.
    key(Qt::Key_Down);
    EXPECT_EQ(model->highlightedIndex(), 1) << "no key table while closed";
}

TEST_F(PopoverSearchPaneView, returnSubmitsOnceAndAStartedPlayClosesThePane)
{
    // "beta" matches just the second favourite, hence vid2 in the address. Comparing the whole
    // filtered list, and not just its first entry, makes a second play from the same key press
    // fail the test.
    loadPane();
    configure();
    open();
    typeText(QStringLiteral("beta"));
    key(Qt::Key_Return);
    EXPECT_EQ(targets.calls.filter(u"nowPlaying.play"_qs),
              QStringList{u"nowPlaying.play https://www.youtube.com/watch?v=vid2 focus=1"_qs});
    EXPECT_FALSE(panelState.searchPaneOpen()) << "the model's hide closes the pane";
}

TEST_F(PopoverSearchPaneView, keysOfAnotherWindowAreLeftAlone)
{
    loadPane();
    configure();
    open();
    // The key goes to a window other than the one the configure callable returns, so the open pane
    // must not take this Escape as its own.
    QQuickWindow other;
    QTest::keyClick(&other, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panelState.searchPaneOpen());
}

TEST_F(PopoverSearchPaneView, withoutAFieldFiveAttemptsAreMadeThenItSaysSo)
{
    configure(); // no pane in the window
    open();
    // Nothing is reported at 150 ms and one line is there at 200 ms, which fits a first attempt at
    // once and four more 50 ms apart. The further second shows that the retries have ended and the
    // line is not repeated.
    advance(std::chrono::milliseconds(150));
    EXPECT_FALSE(logs.contains(u"player: search pane: no field to focus"_qs));
    advance(std::chrono::milliseconds(50));
    EXPECT_EQ(logs.count(u"player: search pane: no field to focus"_qs), 1) << logs.join(u'\n').toStdString();
    advance(std::chrono::seconds(1));
    EXPECT_EQ(logs.count(u"player: search pane: no field to focus"_qs), 1);
    EXPECT_TRUE(controller->isOpen()) << "the pane stays open without the caret";
}

TEST_F(PopoverSearchPaneView, theHeaderNamesTheSourceAndTheStripFollowsTheSong)
{
    // Replaces the YouTube source set by prepareSurface, before the pane is loaded, so the
    // placeholder and the source name are those of the self-hosted library.
    settings.setSelfHostedEnabled(true);
    settings.setPlaybackSource(PlaybackSource::subsonic);
    loadPane({{QStringLiteral("hasNowPlaying"), true},
              {QStringLiteral("nowPlayingTitle"), u"Blue Monday"_qs},
              {QStringLiteral("nowPlayingArtist"), QString()}});
    configure();
    open();
    EXPECT_EQ(item("searchPanePlaceholder")->property("text").toString(), u"Search your library"_qs);
    QQuickItem* chip = item("searchPaneSourceChip");
    ASSERT_TRUE(chip);
    EXPECT_EQ(model->sourceName(), u"Self-hosted"_qs);
    EXPECT_TRUE(item("searchPaneNowPlaying")->isVisible());
    EXPECT_FALSE(item("searchPaneNowPlayingArtist")->isVisible()) << "an empty artist hides the second line";
    // Changed on the live pane without loading it again: the second line has to follow the
    // property through its binding.
    pane->setProperty("nowPlayingArtist", u"New Order"_qs);
    EXPECT_TRUE(item("searchPaneNowPlayingArtist")->isVisible());
}

TEST(PopoverSearchPolicy, theButtonNamesTheShortcutWhenThereIsOne)
{
    struct Case {
        std::optional<QString> value;
        const char* help;
        const char* label;
    };
    // A missing shortcut and an empty one must read the same, with no empty brackets or trailing
    // comma. With a shortcut, the help puts it in brackets and the accessibility label puts it
    // after a comma.
    const Case cases[] = {
        {std::nullopt, "Search music", "Search music"},
        {u""_qs, "Search music", "Search music"},
        {u"Ctrl+Alt+Space"_qs, "Search music (Ctrl+Alt+Space)", "Search music, Ctrl+Alt+Space"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PopoverSearchPolicy::help(c.value), QString::fromUtf8(c.help));
        EXPECT_EQ(PopoverSearchPolicy::accessibilityLabel(c.value), QString::fromUtf8(c.label));
    }
    ManualClock clock;
    // Never configured and given no shortcuts, so the help text has to work without a model, a
    // panel state or a window.
    PopoverSearchPaneController controller(clock, nullptr, {});
    EXPECT_EQ(controller.glassHelp(), u"Search music"_qs) << "no shortcuts: no chord";
}

} // namespace
} // namespace larkspin
