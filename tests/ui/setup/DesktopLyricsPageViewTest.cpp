/*
 * Drives the Desktop page in a shown settings window: items are found by name and clicked with
 * simulated input, and the outcome is read from both the items and the settings store. The fixture
 * hands the window a page model wired to the test's own settings, energy status and clock, so a
 * test can publish conditions or move time and watch the page follow. The last two tests check the
 * stored flag that says the page has been opened, which is set when the user leaves the page and
 * not on arrival.
 */
#include "tests/ui/setup/SettingsWindowView.h"

#include "tests/support/ViewPictures.h"

#include "desktoplyrics/DesktopLyricsEnergyStatus.h"
#include "ui/chrome/SymbolCatalog.h"
#include "ui/setup/DesktopLyricsPageModel.h"
#include "ui/setup/TextColourSwatch.h"

#include <QSignalSpy>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using DesktopLyricsEnergyPolicy::Conditions;

// What an item's attached Accessible says it is called.
QString accessibleName(const QQuickItem* item)
{
    // Qt keeps the attached Accessible object as a child of the item. It is recognised by its
    // class name and read through its name property. The item must not be null, and an item with
    // no such child gives a null string.
    for (const QObject* child : item->children())
        if (QByteArray(child->metaObject()->className()).contains("AccessibleAttached"))
            return child->property("name").toString();
    return {};
}

// The fixture for the page tests. Anything the page needs while loading has to be in place before
// SetUp shows the window.
class DesktopLyricsPageView : public test::SettingsWindowView {
protected:
    void SetUp() override
    {
        SettingsWindowView::SetUp();
        TextColourSwatch::install(engine);
        showWindow();
    }

    QVariantMap pageModels(SetupView& view) override
    {
        // The view is the model's parent and deletes it. The page pointer is borrowed and must not
        // be used once the view is gone.
        page = new DesktopLyricsPageModel(*settings, &energy, clock, &view);
        return {{QStringLiteral("Desktop"), QVariant::fromValue<QObject*>(page)}};
    }

    bool pageOpened() const
    {
        // A key that has never been written reads as false, so a fresh profile counts as not
        // opened.
        return defaults->boolValue(QString::fromLatin1(SetupView::desktopPageOpenedKey), false);
    }

    // The open menu's item with this label.
    QQuickItem* menuItem(const QString& label) const
    {
        // Entries are matched on their exact label. The result is null when no entry matches,
        // which is also the case once the menu has closed.
        for (QQuickItem* entry : items(QStringLiteral("popUpMenuItem")))
            if (entry->property("modelData").toString() == label)
                return entry;
        return nullptr;
    }

    // Opens the menu and picks the item, as a user would.
    void choose(const QString& menu, const QString& label)
    {
        click(menu);
        QQuickItem* entry = menuItem(label);
        // A failed assertion leaves this helper but not the calling test, which runs on to its own
        // checks and is still reported as failed.
        ASSERT_TRUE(entry) << label.toStdString() << " is not in the open menu";
        // Drawing a frame makes the newly opened menu lay itself out. Without it the centre worked
        // out below could come from an item not yet in its place.
        window->grabWindow();
        const QPointF centre = entry->mapToScene({entry->width() / 2, entry->height() / 2});
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }

    DesktopLyricsEnergyStatus energy;
    // Null until pageModels has run.
    DesktopLyricsPageModel* page = nullptr;
};

TEST_F(DesktopLyricsPageView, ShowsThePreviewAndTheFourCardsWithTheirRows)
{
    open(QStringLiteral("Desktop"));
    ASSERT_TRUE(item(QStringLiteral("desktopLyricsPreview")));
    QStringList cards;
    for (QQuickItem* title : items(QStringLiteral("setupCardTitle")))
        cards << title->property("text").toString();
    // Comparing whole lists checks the order of the cards as well as their titles, and an extra
    // card fails too.
    EXPECT_EQ(cards, (QStringList{"On your desktop", "Energy", "Where it shows", "Privacy"}));
    QStringList rows;
    for (QQuickItem* title : items(QStringLiteral("stepRowTitle")))
        rows << title->property("text").toString();
    EXPECT_EQ(rows, (QStringList{"Desktop lyrics", "Position", "Current line", "Lines", "Movement", "Text colour",
                                 "Font", "Pause on battery", "Save energy automatically", "Displays",
                                 "Hide while mirroring"}));
    EXPECT_EQ(subtitleOf(QStringLiteral("desktopMovementRow")),
              QStringLiteral("Lines rise into place and light up word by word."));
    EXPECT_EQ(subtitleOf(QStringLiteral("desktopPauseOnBatteryRow")),
              QStringLiteral("The lyrics stop while your computer runs on battery and come back when you plug in."));
    EXPECT_EQ(text(QStringLiteral("setupCardFooter")),
              QStringLiteral("Lyrics on your desktop can show up in screenshots and recordings. Turn them off with the "
                             "desktop button in the player."));
    // Every row's icon is a symbol the bundled fonts draw.
    for (const char* row : {"desktopLyricsRow", "desktopPositionRow", "desktopCurrentLineRow", "desktopLinesRow",
                            "desktopMovementRow", "desktopTextColourRow", "desktopFontRow", "desktopPauseOnBatteryRow",
                            "desktopSaveEnergyRow", "desktopDisplaysRow", "desktopHideWhileMirroringRow"}) {
        QQuickItem* found = item(QString::fromLatin1(row));
        ASSERT_TRUE(found) << row;
        const QString icon = found->property("icon").toString();
        // A row naming a symbol the catalogue lacks has no glyph, and the message gives both the
        // row and the icon.
        EXPECT_TRUE(SymbolCatalog::glyph(icon).has_value()) << row << ": " << icon.toStdString();
    }
    EXPECT_FALSE(item(QStringLiteral("desktopMovementNote"))) << "no conditions, no note";
    test::savePicture(*window, QStringLiteral("desktop-page.png"));
}

TEST_F(DesktopLyricsPageView, AMenuPickIsStoredAndShownWhileDesktopLyricsAreOff)
{
    open(QStringLiteral("Desktop"));
    // The picks below must work with the master switch off, so that starting state is asserted and
    // not assumed.
    ASSERT_FALSE(settings->desktopLyrics().isOn);
    choose(QStringLiteral("desktopPositionMenu"), QStringLiteral("Lower"));
    EXPECT_EQ(settings->desktopLyrics().position, DesktopLyricsPosition::lower);
    EXPECT_FALSE(menuItem(QStringLiteral("Lower"))) << "the menu closes on a pick";
    QQuickItem* menu = item(QStringLiteral("desktopPositionMenu"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->property("chosenLabel").toString(), QStringLiteral("Lower"));

    choose(QStringLiteral("desktopLinesMenu"), QStringLiteral("3"));
    EXPECT_EQ(settings->desktopLyrics().lineCount, DesktopLyricsLineCount::three);
    // The preview has one item for each line, so going from five lines to three must also remove
    // two items.
    EXPECT_EQ(items(QStringLiteral("desktopPreviewLine")).size(), 3);

    choose(QStringLiteral("desktopMovementMenu"), QStringLiteral("Still"));
    EXPECT_EQ(settings->desktopLyrics().movement, DesktopLyricsMovement::still);
    EXPECT_EQ(subtitleOf(QStringLiteral("desktopMovementRow")), QStringLiteral("Lines change with no animation."));
}

TEST_F(DesktopLyricsPageView, TheTextColourMenuShowsEachChoicesSwatch)
{
    open(QStringLiteral("Desktop"));
    click(QStringLiteral("desktopTextColourMenu"));
    QStringList labels;
    QStringList sources;
    for (QQuickItem* entry : items(QStringLiteral("popUpMenuItem")))
        labels << entry->property("modelData").toString();
    for (QQuickItem* icon : items(QStringLiteral("popUpMenuIcon"))) {
        sources << icon->property("source").toUrl().toString();
        // A source that names a provider the engine does not know would end in Image.Error here,
        // even though its address compares equal below.
        EXPECT_EQ(icon->property("status").toInt(), 1) << "the swatch loaded (Image.Ready)";
    }
    EXPECT_EQ(labels, (QStringList{"From the cover", "Vivid", "White"}));
    EXPECT_EQ(sources, (QStringList{"image://desktopswatch/cover", "image://desktopswatch/vivid",
                                    "image://desktopswatch/white"}));
    test::savePicture(*window, QStringLiteral("desktop-page-colour-menu.png"));
    // The menu was opened to be looked at, so it is dismissed without picking anything.
    QTest::keyClick(window, Qt::Key_Escape);
}

TEST_F(DesktopLyricsPageView, TheMasterSwitchTurnsDesktopLyricsOnAndThePreviewBrightens)
{
    open(QStringLiteral("Desktop"));
    // The same item is read before and after the clicks, so changing the switch must update it in
    // place.
    QQuickItem* stack = item(QStringLiteral("desktopPreviewStack"));
    ASSERT_TRUE(stack);
    EXPECT_DOUBLE_EQ(stack->opacity(), 0.3);
    EXPECT_EQ(accessibleName(item(QStringLiteral("desktopLyricsPreview"))), QStringLiteral("Preview: Desktop lyrics off."));

    click(QStringLiteral("desktopLyricsSwitch"));
    EXPECT_TRUE(settings->desktopLyrics().isOn);
    // Read straight after the click: a fade still under way at this point would fail the test.
    EXPECT_DOUBLE_EQ(stack->opacity(), 1.0);
    EXPECT_EQ(accessibleName(item(QStringLiteral("desktopLyricsPreview"))),
              QStringLiteral("Preview: Centre, 5 lines, Flow, From the cover, Serif."));
    click(QStringLiteral("desktopLyricsSwitch"));
    EXPECT_FALSE(settings->desktopLyrics().isOn);
    EXPECT_DOUBLE_EQ(stack->opacity(), 0.3);
}

TEST_F(DesktopLyricsPageView, TheMovementNoteFollowsTheEnergyConditionsLive)
{
    open(QStringLiteral("Desktop"));
    // Published after the page is open, so the note has to appear through a live update and not
    // from the page's first load.
    energy.setConditions(Conditions{.onBattery = true});
    EXPECT_EQ(text(QStringLiteral("desktopMovementNote")), QStringLiteral("On battery, Flow runs as Focus to save energy."));
    test::savePicture(*window, QStringLiteral("desktop-page-note.png"));
    click(QStringLiteral("desktopSaveEnergySwitch"));
    EXPECT_FALSE(settings->desktopLyrics().savesEnergyAutomatically);
    EXPECT_FALSE(item(QStringLiteral("desktopMovementNote")));
    // Energy saving goes back on first. The note would return with it, so its absence below is
    // down to pausing on battery alone.
    click(QStringLiteral("desktopSaveEnergySwitch"));
    click(QStringLiteral("desktopPauseOnBatterySwitch"));
    EXPECT_TRUE(settings->desktopLyrics().pausesOnBattery);
    EXPECT_FALSE(item(QStringLiteral("desktopMovementNote"))) << "paused, not stilled";
}

TEST_F(DesktopLyricsPageView, RestingOnThePreviewSingsTheCurrentLine)
{
    open(QStringLiteral("Desktop"));
    QQuickItem* preview = item(QStringLiteral("desktopLyricsPreview"));
    QQuickItem* sung = item(QStringLiteral("desktopPreviewSung"));
    ASSERT_TRUE(preview && sung);
    // Draws a frame so that the sung item has its resting width before it is measured.
    window->grabWindow();
    // Flow rests with three quarters of the line sung, so dividing gives the full width: a sung
    // part of 150 would mean a line of 200.
    const double lineWidth = sung->width() / 0.75;
    // With a width of zero the checks below would compare zero with zero and prove nothing.
    EXPECT_GT(lineWidth, 0);

    // Moves the pointer over the middle of the preview, so the hover goes through the page's own
    // handling and not through a call to the model.
    QTest::mouseMove(window, preview->mapToScene({preview->width() / 2, preview->height() / 2}).toPoint());
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->demoRunning());
    EXPECT_DOUBLE_EQ(sung->width(), 0);
    clock.advance(500ms);
    EXPECT_NEAR(sung->width(), 0.75 * lineWidth, 0.5);
    // 850 ms in all since the hover began. The line is fully sung by then and the 1500 ms loop has
    // not restarted.
    clock.advance(350ms);
    EXPECT_NEAR(sung->width(), lineWidth, 0.5);

    // Near the window's bottom left corner, away from the preview.
    QTest::mouseMove(window, QPoint(5, window->height() - 5));
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->demoRunning());
    EXPECT_NEAR(sung->width(), 0.75 * lineWidth, 0.5);
    // The spy starts after the pointer has left, so any tick it counts in the next second comes
    // from a timer left running.
    QSignalSpy ticks(page, &DesktopLyricsPageModel::previewFillChanged);
    clock.advance(1s);
    EXPECT_EQ(ticks.count(), 0) << "no ticks once the pointer has left";
}

TEST_F(DesktopLyricsPageView, ThePageCountsAsOpenedOnlyOnceTheUserLeavesIt)
{
    open(QStringLiteral("Desktop"));
    EXPECT_FALSE(pageOpened()) << "still being read";
    // Opening another page is what counts as leaving this one.
    open(QStringLiteral("General"));
    EXPECT_TRUE(pageOpened());
}

TEST_F(DesktopLyricsPageView, ClosingTheWindowOnThePageCountsAsLeavingIt)
{
    open(QStringLiteral("Desktop"));
    EXPECT_FALSE(pageOpened());
    window->close();
    // Lets events queued by the close be handled before the flag is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pageOpened());
}

} // namespace
} // namespace larkspin
