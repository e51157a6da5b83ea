/*
 * Builds settings and setup components from QML in a real window and checks their sizes, their
 * visible parts and how they answer clicks and keys. A test calls show, which builds the snippet
 * and keeps it in root, then looks up parts by object name and sends input through the window.
 * Properties are set from C++ and events processed before the result is read. Motion and the text
 * measurer are shared by the whole process, so the fixture sets them before a test and puts them
 * back after it.
 */
#include "ui/chrome/ChromeTypes.h"
#include "tests/ui/chrome/QmlSnippet.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/SettingsDesign.h"
#include "ui/chrome/SetupTokens.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin {
namespace {

// The settings components built from their QML over the real design rules,
// with a fixed text measurer so widths do not depend on the machine's fonts.
class SettingsComponents : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerChromeTypes();
        Motion::shared().setReduceMotion(false);
        // Six units per character make widths countable by hand: "Password" has 8 characters and
        // measures 48.
        SettingsDesign::shared().setTextMeasurer([](const QString& title) { return title.size() * 6.0; });
        // The engine needs this path before show runs, since the snippet imports Larkspin.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    void TearDown() override
    {
        // An empty function takes the test's measurer out again, so later tests in the process do
        // not measure with it.
        SettingsDesign::shared().setTextMeasurer({});
        Motion::shared().setReduceMotion(false);
    }

    // Returns a pointer that root owns, or null when the snippet does not build or is not an item.
    // A second call builds the new snippet first and then destroys the old one, so pointers from
    // the earlier call must not be used after it.
    QQuickItem* show(const QByteArray& body, QSize size = {400, 300})
    {
        root = test::showQmlSnippet(engine, window, body, size);
        return qobject_cast<QQuickItem*>(root.get());
    }

    // Visible items of that name, in the visual tree (a Repeater's
    // delegates are not the Repeater's QObject children).
    QList<QQuickItem*> all(const char* name) const
    {
        QList<QQuickItem*> found;
        collect(qobject_cast<QQuickItem*>(root.get()), QString::fromLatin1(name), found);
        return found;
    }

    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
    {
        // isVisible is false for an item with a hidden ancestor too, so the whole branch can be
        // dropped here. The null check lets all return an empty list when there is no root.
        if (!item || !item->isVisible())
            return;
        if (item->objectName() == name)
            found.append(item);
        // childItems follows visual parents, in the order the items are stacked, and so also
        // reaches a Repeater's delegates.
        for (QQuickItem* child : item->childItems())
            collect(child, name, found);
    }

    void click(QQuickItem* item)
    {
        // The mouse event goes to the window, so the item's centre has to be turned into scene
        // coordinates first.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        // Lets queued work finish, so the caller can read the effect of the click straight away.
        QCoreApplication::processEvents();
    }

    QQmlEngine engine;
    QQuickWindow window;
    // Declared last so that it is destroyed first, while the engine and the window it depends on
    // still exist.
    std::unique_ptr<QObject> root;
};

TEST_F(SettingsComponents, SegmentedControlSizesFromItsWidestTitleAndWritesTheClickedId)
{
    QQuickItem* control = show(R"(
        SettingsSegmentedControl {
            options: [{ id: "password", title: "Password" }, { id: "apiKey", title: "API key" }]
            selection: "password"
        })");
    ASSERT_TRUE(control);
    // "Password" measures 48: 48 + 20 = 68 per segment, 2 × 68 + 4 + 6 wide, 30 + 8 high.
    EXPECT_DOUBLE_EQ(control->width(), 146);
    EXPECT_DOUBLE_EQ(control->height(), 38);
    const auto segments = all("segment");
    ASSERT_EQ(segments.size(), 2);
    click(segments[1]);
    EXPECT_EQ(control->property("selection").toString(), QStringLiteral("apiKey"));

    // A selection that matches no option draws no pill.
    control->setProperty("selection", QStringLiteral("nothing"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(all("segmentPill").isEmpty());
}

TEST_F(SettingsComponents, TwoShortTitlesGiveTheMinimumControl)
{
    QQuickItem* control = show(R"(
        SettingsSegmentedControl { options: [{ id: 1, title: "On" }, { id: 2, title: "Off" }]; selection: 1 })");
    ASSERT_TRUE(control);
    // "On" and "Off" measure 12 and 18, which even with the 20 of padding stay under the minimum
    // of 56: 2 × 56 + 4 + 6 = 122.
    EXPECT_DOUBLE_EQ(control->width(), 122);
    EXPECT_DOUBLE_EQ(control->height(), 38);
}

TEST_F(SettingsComponents, KeyCapsAreOneElementNamedByItsCaps)
{
    QQuickItem* caps = show(R"(KeyCaps { keys: ["Ctrl", "Alt", "Space"] })");
    ASSERT_TRUE(caps);
    EXPECT_EQ(all("keyCap").size(), 3);
    EXPECT_EQ(caps->property("keys").toStringList(), (QStringList{"Ctrl", "Alt", "Space"}));

    caps->setProperty("keys", QStringList());
    // The caps follow the list, so emptying it must leave no visible cap behind.
    QCoreApplication::processEvents();
    EXPECT_TRUE(all("keyCap").isEmpty());
}

TEST_F(SettingsComponents, CardDrawsDividersOnlyBetweenRowsAndHidesAnEmptyFooter)
{
    QQuickItem* card = show(R"(
        SetupCard {
            width: 360
            footer: ""
            SetupStepRow { icon: "folder"; title: "One" }
            SetupStepRow { icon: "folder"; title: "Two" }
            SetupStepRow { icon: "folder"; title: "Three" }
        })");
    ASSERT_TRUE(card);
    // Three rows have two gaps between them; a divider above the first or below the last would
    // make the count higher.
    EXPECT_EQ(all("setupCardDivider").size(), 2);
    EXPECT_TRUE(all("setupCardFooter").isEmpty());
    // This card never sets a title, unlike the next one, which sets it to an empty string.
    EXPECT_TRUE(all("setupCardTitle").isEmpty());

    // This show destroys the first card, so the pointer to it is no longer valid below.
    QQuickItem* single = show(R"(
        SetupCard { width: 360; title: ""; SetupStepRow { icon: "folder"; title: "Only" } })");
    ASSERT_TRUE(single);
    EXPECT_TRUE(all("setupCardDivider").isEmpty());
    EXPECT_EQ(all("setupCardTitle").size(), 1) << "an empty title still takes its place";
}

TEST_F(SettingsComponents, RowCentresATallControlOnTheTitleWithoutGrowing)
{
    QQuickItem* row = show(R"(
        SetupStepRow {
            width: 360
            icon: "folder"
            title: "Music folder"
            value: "1 song"
            Rectangle { objectName: "control"; implicitWidth: 40; implicitHeight: 28 }
        })");
    ASSERT_TRUE(row);
    // findChild searches by QObject parent and ignores visibility, so it still finds parts that
    // all would leave out.
    auto* slot = root->findChild<QQuickItem*>(QStringLiteral("stepRowSlot"));
    ASSERT_TRUE(slot);
    EXPECT_DOUBLE_EQ(slot->height(), 20) << "28 counts as 20";
    // The row is as tall as its 20-point tile and padding.
    EXPECT_DOUBLE_EQ(row->height(), 11 + 20 + 11);
    auto* control = root->findChild<QQuickItem*>(QStringLiteral("control"));
    ASSERT_TRUE(control);
    auto* title = root->findChild<QQuickItem*>(QStringLiteral("stepRowTitle"));
    // Control and title have different parents, so their centres are compared in scene
    // coordinates. The control is 28 high in a slot of 20, which is why its top edge would say
    // little.
    const double controlCentre = control->mapToScene({0, control->height() / 2}).y();
    const double titleCentre = title->mapToScene({0, title->height() / 2}).y();
    EXPECT_NEAR(controlCentre, titleCentre, 0.5);
    EXPECT_EQ(all("stepRowValue").size(), 1);

    row->setProperty("controlBelow", true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(all("stepRowValue").isEmpty()) << "a row with its control below shows no value";
    // The control's top edge must lie below the title's bottom edge, not merely lower than its
    // centre.
    EXPECT_GT(control->mapToScene({0, 0}).y(), title->mapToScene({0, title->height()}).y());
}

TEST_F(SettingsComponents, StatusPillColoursFollowTheRule)
{
    QQuickItem* pill = show(R"(StatusPill { text: "Not enabled"; isReady: false })");
    ASSERT_TRUE(pill);
    auto* text = root->findChild<QQuickItem*>(QStringLiteral("statusPillText"));
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->property("color").value<QColor>().alphaF(), 0.82, 0.01);
    // isReady stays false, so the drop from 0.82 to 0.70 comes from isNeutral alone.
    pill->setProperty("isNeutral", true);
    QCoreApplication::processEvents();
    EXPECT_NEAR(text->property("color").value<QColor>().alphaF(), 0.70, 0.01);
}

TEST_F(SettingsComponents, SetupButtonsDrawFromTheCurrentPalette)
{
    QQuickItem* button = show(R"(SetupPrimaryButton { text: "Open the player" })");
    ASSERT_TRUE(button);
    EXPECT_GE(button->width(), 240);
    EXPECT_GE(button->height(), 44);
    const QVariant palette = button->property("palette");
    // value on an invalid variant would return a default palette, so the property's existence is
    // checked before its content.
    ASSERT_TRUE(palette.isValid());
    EXPECT_TRUE(palette.value<SetupPalette>().isDark) << "dark from start-up";
}

TEST_F(SettingsComponents, DisabledChoiceCardIgnoresClicks)
{
    QQuickItem* cards = show(R"(
        SettingsChoiceCards {
            width: 300
            options: [{ id: "youtube", systemName: "play.rectangle", title: "YouTube", isEnabled: true },
                      { id: "music", systemName: "music.note", title: "Music", isEnabled: false,
                        disabledReason: "Not on this system" }]
            selection: "youtube"
        })");
    ASSERT_TRUE(cards);
    const auto list = all("choiceCard");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1]->property("tooltip").toString(), QStringLiteral("Not on this system"));
    click(list[1]);
    EXPECT_EQ(cards->property("selection").toString(), QStringLiteral("youtube"));
    // Both cards and the gap of 8 between them fill the width of 300.
    EXPECT_NEAR(list[0]->width() + list[1]->width() + 8, 300, 0.5);
}

// The switch is drawn by us: a rounded track that takes the accent colour
// when on and a knob that slides to the trailing end; it only asks, and shows
// what the setting holds.
TEST_F(SettingsComponents, SwitchKnobFollowsTheSettingAndAClickOnlyAsks)
{
    // The handler counts the requests and keeps the last value asked for, but never writes on. The
    // switch can therefore change only when the test sets the property.
    QQuickItem* toggle = show(R"(
        SettingsSwitch {
            property int asks: 0
            property bool asked
            label: "Open Larkspin at login"
            onToggledTo: value => { asks++; asked = value }
        })");
    ASSERT_TRUE(toggle);
    auto* track = root->findChild<QQuickItem*>(QStringLiteral("settingsSwitchTrack"));
    auto* knob = root->findChild<QQuickItem*>(QStringLiteral("settingsSwitchKnob"));
    ASSERT_TRUE(track && knob);
    EXPECT_DOUBLE_EQ(toggle->width(), 26);
    EXPECT_DOUBLE_EQ(toggle->height(), 15);
    EXPECT_DOUBLE_EQ(track->property("radius").toDouble(), 7.5) << "a pill, not a box";
    EXPECT_DOUBLE_EQ(knob->property("radius").toDouble(), knob->height() / 2);
    const QColor accent = SettingsTint::updates();
    const auto trackColour = [&] { return track->property("color").value<QColor>(); };

    const struct {
        bool on;
        double knobX;
    } cases[] = {{true, 26 - 1 - 13}, {false, 1}, {true, 12}};
    // Going on, off and on again makes the knob travel both ways and leaves the switch on for the
    // click below. With a track of 26, a knob of 13 and a margin of 1, it rests at 12 or at 1.
    for (const auto& c : cases) {
        toggle->setProperty("on", c.on);
        // Motion is not reduced here, so the knob may need several frames; the test polls for up
        // to 5 s instead of reading once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(knob->x(), c.knobX); }, 5000))
            << "on " << c.on << ": knob at " << knob->x();
        // Off is checked just as any colour other than the accent.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (trackColour() == accent) == c.on; }, 5000)) << "on " << c.on;
    }

    click(toggle);
    EXPECT_EQ(toggle->property("asks").toInt(), 1);
    EXPECT_FALSE(toggle->property("asked").toBool()) << "on asks for off";
    EXPECT_TRUE(toggle->property("on").toBool()) << "the setting did not change, nor does the switch";
    EXPECT_DOUBLE_EQ(knob->x(), 12);

    // Key events go to the item with active focus, so the switch must have it before space is
    // sent.
    toggle->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(toggle->property("asks").toInt(), 2) << "space flips a focused switch";

    // A disabled item gets neither mouse nor key events from Qt Quick, so the count must stay at
    // 2.
    toggle->setEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(toggle->opacity(), 0.4);
    click(toggle);
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(toggle->property("asks").toInt(), 2) << "a disabled switch asks nothing";
}

} // namespace
} // namespace larkspin
