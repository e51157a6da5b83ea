/*
 * Checks the model behind the Desktop lyrics settings page, which turns stored settings into menu
 * indexes, notes and the values a small preview is drawn from. The fixture puts the model over a
 * settings store, an energy status the tests publish to, and a clock they advance by hand. The
 * store's delayed writes and the preview's demo share that clock, so moving time for one moves it
 * for the other. Choices are followed from the model's setters through the store into the JSON
 * file, and changes made in the store are followed back to the model.
 */
#include "desktoplyrics/DesktopLyricsEnergyStatus.h"
#include "tests/ui/setup/SetupFixture.h"
#include "ui/setup/DesktopLyricsPageModel.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using DesktopLyricsEnergyPolicy::Conditions;

class DesktopLyricsPageModelTest : public test::SetupFixture {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first: the model is built from the dereferenced settings
        // pointer.
        SetupFixture::SetUp();
        page = std::make_unique<DesktopLyricsPageModel>(*settings, &energy, clock);
    }

    // What the settings file holds under "desktopLyrics" once the store has
    // written its changes.
    QJsonObject stored()
    {
        // The store holds its write back on the test clock, so the delay is run out first and the
        // write then awaited. Reading the file without both steps could find the old values.
        clock.advance(SettingsStore::kWriteDelay);
        settings->waitForWrites();
        QFile file(dir.filePath(QStringLiteral("settings.json")));
        // An unopened file gives an empty object, whose values read as undefined, so the
        // comparison in the test fails instead of crashing.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("desktopLyrics")).toObject();
    }

    // Declared before the page, so it is destroyed after it; the model is given this object's
    // address.
    DesktopLyricsEnergyStatus energy;
    std::unique_ptr<DesktopLyricsPageModel> page;
};

TEST_F(DesktopLyricsPageModelTest, EveryChoiceIsWrittenToTheSettingsAndStoredAtOnce)
{
    // One choice: the Qt property and the value set on it, then the JSON key and what the file
    // must hold. Menus take an index but are stored by meaning, so lineCount 0 is stored as the
    // number 3 and position 2 as "upper".
    struct Case {
        const char* property;
        QVariant value;
        const char* key;
        QJsonValue json;
    };
    const Case cases[] = {
        {"isOn", true, "isOn", true},
        {"position", 2, "position", QStringLiteral("upper")},
        {"currentLine", 1, "currentLine", QStringLiteral("top")},
        {"lineCount", 0, "lineCount", 3},
        {"movement", 1, "movement", QStringLiteral("focus")},
        {"textColour", 2, "textColour", QStringLiteral("white")},
        {"fontStyle", 1, "fontStyle", QStringLiteral("sans")},
        {"displays", 1, "displays", QStringLiteral("all")},
        {"pausesOnBattery", true, "pausesOnBattery", true},
        {"savesEnergyAutomatically", false, "savesEnergyAutomatically", false},
        {"hidesWhileMirroring", false, "hidesWhileMirroring", false},
    };
    // The settings are not reset between rows, so each row runs on top of the choices before it.
    for (const Case& c : cases) {
        // A fresh spy for each row. Its count is read after stored() has run the write, so a
        // second signal caused by saving would fail the test too.
        QSignalSpy changed(page.get(), &DesktopLyricsPageModel::changed);
        // setProperty returns false for a name the class does not declare, so a misspelt row stops
        // the test here.
        ASSERT_TRUE(page->setProperty(c.property, c.value)) << c.property;
        EXPECT_EQ(page->property(c.property), c.value) << c.property;
        EXPECT_EQ(stored().value(QLatin1String(c.key)), c.json) << c.property;
        EXPECT_EQ(changed.count(), 1) << c.property;
    }
    // Every choice is taken while desktop lyrics are off, too.
    page->setOn(false);
    // The loop left the position at index 2, upper, so index 1 is a real change.
    page->setPosition(1);
    EXPECT_EQ(settings->desktopLyrics().position, DesktopLyricsPosition::lower);
    EXPECT_EQ(stored().value(QStringLiteral("position")), QStringLiteral("lower"));
}

TEST_F(DesktopLyricsPageModelTest, AMenuIndexOutOfRangeChangesNothing)
{
    const DesktopLyricsSettings before = settings->desktopLyrics();
    QSignalSpy changed(page.get(), &DesktopLyricsPageModel::changed);
    // Three lines sit at index 0 and five at index 1, which makes 2 the first index past the end.
    // For the position, the same edge is 3.
    for (int index : {-1, 2, 99})
        page->setLineCount(index);
    page->setPosition(3);
    page->setMovement(-5);
    EXPECT_EQ(settings->desktopLyrics(), before);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(DesktopLyricsPageModelTest, FollowsAChangeMadeElsewhere)
{
    QSignalSpy changed(page.get(), &DesktopLyricsPageModel::changed);
    DesktopLyricsSettings next = settings->desktopLyrics();
    next.isOn = true;
    next.movement = DesktopLyricsMovement::still;
    // Two fields change in one call to the store, and the model must announce them with one
    // signal, not one for each field.
    settings->setDesktopLyrics(next);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(page->isOn());
    EXPECT_EQ(page->movement(), 2);
    EXPECT_EQ(page->movementDescription(), QStringLiteral("Lines change with no animation."));
    EXPECT_EQ(page->previewLabel(), QStringLiteral("Preview: Centre, 5 lines, Still, From the cover, Serif."));
}

TEST_F(DesktopLyricsPageModelTest, TheMovementNoteFollowsTheEnergyConditions)
{
    EXPECT_EQ(page->movementNote(), QString()) << "nothing published yet";
    QSignalSpy changed(page.get(), &DesktopLyricsPageModel::changed);
    // The energy conditions alone change the note here; no setting is touched, yet the model still
    // has to signal.
    energy.setConditions(Conditions{.onBattery = true});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(page->movementNote(), QStringLiteral("On battery, Flow runs as Focus to save energy."));
    // With Focus chosen, the battery note about Flow would no longer fit, and power saver asks for
    // more: it brings the movement down to Still.
    page->setMovement(1);
    energy.setConditions(Conditions{.lowPowerMode = true});
    EXPECT_EQ(page->movementNote(), QStringLiteral("Power saver is on, so lyrics are Still until it's off."));
    energy.setConditions(std::nullopt);
    EXPECT_EQ(page->movementNote(), QString());

    // The status pointer may be null. The note is then empty, just as it is before any conditions
    // are published.
    DesktopLyricsPageModel withoutStatus(*settings, nullptr, clock);
    EXPECT_EQ(withoutStatus.movementNote(), QString());
}

TEST_F(DesktopLyricsPageModelTest, ThePreviewDrawsTheSettings)
{
    EXPECT_EQ(page->previewLines().size(), 5);
    EXPECT_EQ(page->previewCurrentIndex(), 2);
    EXPECT_EQ(page->previewLines()[2], QStringLiteral("your hand against the window glass"));
    EXPECT_EQ(page->previewOpacities(), (QVariantList{0.20, 0.40, 1.0, 0.48, 0.24}));
    // Desktop lyrics are off at the start, so the stack is dimmed to 0.3; it goes to 1 once they
    // are switched on below.
    EXPECT_DOUBLE_EQ(page->previewStackOpacity(), 0.3);
    // For the centre position this comes to 26.
    EXPECT_DOUBLE_EQ(page->previewStackTop(), (120.0 - 68.0) / 2);
    EXPECT_DOUBLE_EQ(page->previewBlur(), 0);
    EXPECT_TRUE(page->previewSerif());
    EXPECT_EQ(page->previewTextColour(), QColor::fromRgbF(245.0f / 255, 241.0f / 255, 234.0f / 255));

    page->setTextColour(2);
    EXPECT_EQ(page->previewSungColour(), page->previewTextColour());
    page->setOn(true);
    page->setMovement(1);
    page->setLineCount(0);
    // Index 1 puts the current line at the top. The line that was at index 2 of five now comes
    // first, with the two that follow it and none before.
    page->setCurrentLine(1);
    page->setPosition(1);
    page->setFontStyle(1);
    EXPECT_DOUBLE_EQ(page->previewStackOpacity(), 1);
    EXPECT_DOUBLE_EQ(page->previewBlur(), 1.2);
    EXPECT_DOUBLE_EQ(page->previewFill(), 1) << "focus rests fully sung";
    EXPECT_EQ(page->previewLines(), (QStringList{"your hand against the window glass", "the city folding as we pass",
                                                 "and all the dark is going gold"}));
    EXPECT_EQ(page->previewCurrentIndex(), 0);
    // For the lower position with three lines this comes to 64.
    EXPECT_DOUBLE_EQ(page->previewStackTop(), 120.0 - 8 - 6 - 42);
    EXPECT_FALSE(page->previewSerif());
}

TEST_F(DesktopLyricsPageModelTest, TheDemoSingsWhileHoveredOnItsOwnTicksAndStopsWithThem)
{
    EXPECT_DOUBLE_EQ(page->previewFill(), 0.75) << "flow rests at three words";
    EXPECT_EQ(clock.pendingTimers(), 0u);

    clock.advance(5s); // the hover start is the entry, not the model's making
    page->setPreviewHovered(true);
    EXPECT_TRUE(page->demoRunning());
    EXPECT_DOUBLE_EQ(page->previewFill(), 0);
    QSignalSpy ticks(page.get(), &DesktopLyricsPageModel::previewFillChanged);
    clock.advance(1000ms);
    // The range allows for an interval in whole milliseconds: 33 ms gives 30 ticks in the second
    // and 34 ms gives 29.
    EXPECT_GE(ticks.count(), 28);
    EXPECT_LE(ticks.count(), 30) << "at most 30 ticks a second";
    EXPECT_DOUBLE_EQ(page->previewFill(), 1);
    clock.advance(500ms); // 1.5 s: the loop starts again
    EXPECT_DOUBLE_EQ(page->previewFill(), 0);
    // Now 1600 ms after the hover began, which is 100 ms into the second pass of the 1500 ms loop.
    clock.advance(100ms);
    EXPECT_DOUBLE_EQ(page->previewFill(), 0.25);

    page->setPreviewHovered(false);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // Leaving puts the fill back to its resting value; it does not stay at the 0.25 reached a
    // moment ago.
    EXPECT_DOUBLE_EQ(page->previewFill(), 0.75);

    // A new entry starts from the first word again.
    clock.advance(700ms);
    page->setPreviewHovered(true);
    EXPECT_DOUBLE_EQ(page->previewFill(), 0);

    // Reduce motion, or a movement other than flow, stops it where it stands.
    page->setReduceMotion(true);
    EXPECT_FALSE(page->demoRunning());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_DOUBLE_EQ(page->previewFill(), 0.75);
    page->setReduceMotion(false);
    // The pointer never left, so the model has to remember the hover and start again without
    // another call.
    EXPECT_TRUE(page->demoRunning());
    page->setMovement(2);
    EXPECT_FALSE(page->demoRunning());
    // Still rests on a fully sung line, where Flow rests at 0.75.
    EXPECT_DOUBLE_EQ(page->previewFill(), 1);
    // The store's own write waits on the clock too.
    clock.advance(SettingsStore::kWriteDelay);
    settings->waitForWrites();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    page->setMovement(0);
    EXPECT_TRUE(page->demoRunning());
    clock.advance(SettingsStore::kWriteDelay);
    settings->waitForWrites();
    EXPECT_EQ(clock.pendingTimers(), 1u) << "the demo's next tick alone";
}

} // namespace
} // namespace larkspin
