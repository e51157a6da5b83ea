// The shortcut row's rules in both styles, over the real controller,
// settings and hot-key manager.
#include "platform/AccessibilityAnnouncer.h"
#include "platform/HapticFeedback.h"
#include "shortcuts/HotKeyBinding.h"
#include "shortcuts/KeyNamePolicy.h"
#include "tests/shortcuts/ChordModifiers.h"
#include "tests/ui/shortcuts/RecordingFixture.h"
#include "ui/shortcuts/ShortcutRowModel.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::test;

namespace {

// The two switches are separate: announce records text even while running is false, so an empty
// spoken list proves that the model asked isScreenReaderRunning first.
class FakeAnnouncer : public AccessibilityAnnouncer {
public:
    bool running = true;
    QStringList spoken;
    bool isScreenReaderRunning() const override { return running; }
    void announce(const QString& text) override { spoken.append(text); }
};

// Counts every perform whatever the pattern, so the tests check how often a tap comes, not which
// one.
class FakeHaptics : public HapticFeedback {
public:
    int taps = 0;
    void perform(HapticPattern) override { ++taps; }
};

// The base fixture supplies the controller, settings, clock, registrar and manager, and the key
// helpers press and release. Each row built here works on that shared state, so two rows for one
// action see the same recording and the same notes.
class Rows : public test::RecordingFixture {
protected:
    // Builds a model over the fixture's own objects. The announcer and haptics are fixture
    // members, so they outlive any row held as a local in a test body.
    std::unique_ptr<ShortcutRowModel> row(HotKeyAction action, ShortcutRowModel::Style style)
    {
        return std::make_unique<ShortcutRowModel>(
            ShortcutRowModel::Collaborators{*controller, settings(), clock, announcer, haptics}, action,
            title(action), u"keyboard"_qs, style);
    }

    FakeAnnouncer announcer;
    FakeHaptics haptics;
};

} // namespace

TEST_F(Rows, TheStatusLineShowsTheFirstOfNoteClashAndUnavailable)
{
    // The base case comes first: with nothing wrong the status is empty, while the caps list the
    // keys one by one and the accessibility value joins the same keys in longer words.
    auto next = row(HotKeyAction::next, ShortcutRowModel::Style::settings);
    EXPECT_EQ(next->statusText(), QString());
    EXPECT_EQ(next->chordCaps(), (QStringList{u"Ctrl"_qs, u"Alt"_qs, u"Right"_qs}));
    EXPECT_EQ(next->accessibilityValue(), u"Control-Alt-Right"_qs);
    EXPECT_EQ(next->accessibilityLabel(), u"Next song shortcut"_qs);

    // Another program holds next's chord.
    registrar.refuse.insert({124, ctrl | opt}, 10);
    // The refusal set above is only consulted when chords are registered. Beginning and ending a
    // recording makes the manager register again, after which the row can show the refusal.
    manager.beginRecording(HotKeyAction::next);
    manager.endRecording(HotKeyAction::next);
    EXPECT_EQ(next->statusText(), u"In use by another app"_qs);
    EXPECT_TRUE(next->statusTooltip().startsWith(u"Another app registered this shortcut first."_qs));
    // 0.4 is the dimming for a chord that is unavailable; a row that is off or pulsing has 0.45
    // instead, so the two states can be told apart.
    EXPECT_DOUBLE_EQ(next->capsOpacity(), 0.4);

    // A note wins over unavailable; the caps stay dimmed.
    controller->setNote(HotKeyAction::next, u"Needs Ctrl, Alt or Super"_qs);
    EXPECT_EQ(next->statusText(), u"Needs Ctrl, Alt or Super"_qs);
    // The note replaces the text only. The opacity still follows the registration, which has not
    // changed.
    EXPECT_DOUBLE_EQ(next->capsOpacity(), 0.4);
    controller->clearNote(HotKeyAction::next);

    // A clash: a stored file can hold what the recorder never stores.
    manager.apply({{u"shuffle"_qs, defaultHotKeyChord(HotKeyAction::repeatSong)}}, {});
    // Shuffle now holds Repeat song's default chord while Repeat song keeps it too. The row names
    // the other holder, and its tooltip offers both ways out.
    auto shuffle = row(HotKeyAction::shuffle, ShortcutRowModel::Style::settings);
    EXPECT_EQ(shuffle->statusText(), u"Already used by Repeat song"_qs);
    EXPECT_EQ(shuffle->statusTooltip(), u"Change one of the two, or switch one off."_qs);
}

TEST_F(Rows, ADesktopWithoutGlobalHotKeysBlamesNoOtherApp)
{
    registrar.supported = false;
    // The recording pair is run for next, yet the rows below are togglePanel's: lack of support
    // concerns the desktop as a whole, not the action that was touched.
    manager.beginRecording(HotKeyAction::next);
    manager.endRecording(HotKeyAction::next);
    for (const auto style : {ShortcutRowModel::Style::settings, ShortcutRowModel::Style::onboarding}) {
        auto r = row(HotKeyAction::togglePanel, style);
        // The same sentence reaches the user through a different property in each style:
        // statusText in settings, warningText in onboarding.
        EXPECT_EQ(style == ShortcutRowModel::Style::settings ? r->statusText() : r->warningText(),
                  u"Not available on this desktop"_qs);
        // The tooltip has to stay empty here, since the one used for a refused chord says that
        // another app registered it first.
        EXPECT_EQ(r->statusTooltip(), QString());
    }
}

TEST_F(Rows, TheCapsFollowRecordingAndTheSwitch)
{
    auto r = row(HotKeyAction::next, ShortcutRowModel::Style::settings);
    r->startRecording();
    EXPECT_TRUE(r->recording());
    EXPECT_EQ(r->capsText(), u"Press keys"_qs);
    EXPECT_EQ(r->accessibilityValue(), u"Press keys"_qs);
    EXPECT_EQ(r->tooltip(), u"Esc cancels, Backspace turns it off"_qs);
    // The clock has not moved since recording began, so this is the pulse's first value.
    EXPECT_DOUBLE_EQ(r->capsOpacity(), 0.45) << "pulse on";
    // A modifier alone completes no chord. It is listed as held and the recording goes on.
    press(Qt::Key_Control);
    EXPECT_EQ(r->held(), QStringList{u"Ctrl"_qs});
    // Escape ends the recording before the switch is tried, so the 0.45 further down comes from
    // the row being off and not from the pulse.
    press(Qt::Key_Escape);

    r->setEnabled(false);
    EXPECT_FALSE(r->isOn());
    EXPECT_EQ(r->capsText(), u"Off"_qs);
    EXPECT_DOUBLE_EQ(r->capsOpacity(), 0.45);
    EXPECT_EQ(r->accessibilityValue(), u"Off"_qs);
    EXPECT_EQ(r->tooltip(), u"Click, then press the keys you want"_qs);
}

TEST_F(Rows, TurningOnAShortcutWhoseChordWasTakenMeanwhileLeavesItOffWithANote)
{
    auto shuffle = row(HotKeyAction::shuffle, ShortcutRowModel::Style::settings);
    // Switching shuffle off frees its default chord. Without this step the next line would be
    // refused as a clash.
    shuffle->setEnabled(false);
    // setShortcut returns something that tests false when the chord was accepted, hence
    // ASSERT_FALSE on success.
    ASSERT_FALSE(settings().shortcuts().setShortcut(defaultHotKeyChord(HotKeyAction::shuffle), HotKeyAction::next));

    // Switching on checks the chord again. Next now holds it, so the switch stays off and the note
    // says who has it.
    shuffle->setEnabled(true);
    EXPECT_FALSE(shuffle->isOn());
    EXPECT_EQ(shuffle->statusText(), u"Already used by Next song"_qs);

    // Next moves from Ctrl+Alt to Ctrl+Super on the same key, which releases shuffle's chord. The
    // second attempt then succeeds and also removes the note left by the first.
    ASSERT_FALSE(settings().shortcuts().setShortcut(HotKeyChord{124, ctrl | cmd}, HotKeyAction::next));
    shuffle->setEnabled(true);
    EXPECT_TRUE(shuffle->isOn());
    EXPECT_EQ(shuffle->statusText(), QString());
}

TEST_F(Rows, TheOnboardingResetShowsOnlyAwayFromTheDefaultAndNotWhileRecording)
{
    auto r = row(HotKeyAction::next, ShortcutRowModel::Style::onboarding);
    EXPECT_FALSE(r->resetVisible());
    EXPECT_EQ(r->accessibilityHint(), u"Click to change"_qs);

    // The key is the default one and only the modifiers differ, which is already enough to count
    // as away from the default.
    ASSERT_FALSE(settings().shortcuts().setShortcut(HotKeyChord{124, ctrl | cmd}, HotKeyAction::next));
    EXPECT_TRUE(r->resetVisible());
    r->startRecording();
    // The custom chord is still stored at this point, so it is the recording alone that hides the
    // button.
    EXPECT_FALSE(r->resetVisible());
    press(Qt::Key_Escape);

    r->setEnabled(false);
    EXPECT_TRUE(r->resetVisible()) << "switched off is not at default";
    EXPECT_EQ(r->capsText(), u"Off"_qs);

    // Two things differ from the default here, the stored chord and the switch. One reset has to
    // undo both, as the three checks below show.
    r->reset();
    EXPECT_TRUE(r->isOn());
    EXPECT_FALSE(r->resetVisible());
    EXPECT_EQ(settings().shortcuts().effectiveShortcut(HotKeyAction::next), defaultHotKeyChord(HotKeyAction::next));
}

TEST_F(Rows, SavedShowsForOnePointTwoSecondsWithATapAndAnAnnouncement)
{
    // With the setting made explicit, the tap counts below do not depend on its default.
    settings().setHapticsEnabled(true);
    auto r = row(HotKeyAction::next, ShortcutRowModel::Style::onboarding);
    r->startRecording();
    // A function key is accepted without a modifier, unlike the letter A in the refusal test. The
    // confirmation is checked after the key has been released.
    press(Qt::Key_F6);
    release(Qt::Key_F6);
    EXPECT_TRUE(r->saved());
    EXPECT_EQ(r->confirmationText(), u"Saved"_qs);
    EXPECT_EQ(haptics.taps, 1);
    EXPECT_EQ(announcer.spoken, QStringList{u"Saved"_qs});

    // A second confirmation while it shows does not extend it.
    clock.advance(std::chrono::milliseconds(1000));
    r->startRecording();
    press(Qt::Key_F7);
    release(Qt::Key_F7);
    // The first confirmation began at 0 ms and the second save came at 1000. At 1199 it still
    // shows and at 1200 it is gone; had the second save restarted it, it would have lasted until
    // 2200.
    clock.advance(std::chrono::milliseconds(199));
    EXPECT_TRUE(r->saved());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(r->saved());
    EXPECT_EQ(r->confirmationText(), QString());

    // No screen reader: nothing spoken, the tap still comes.
    announcer.running = false;
    r->startRecording();
    press(Qt::Key_F8);
    release(Qt::Key_F8);
    // The two entries are from F6 and F7; F8 added none. The taps count all three saves.
    EXPECT_EQ(announcer.spoken.size(), 2);
    EXPECT_EQ(haptics.taps, 3);
}

TEST_F(Rows, ARefusedPressShakesTheOnboardingCapsUnlessSteadyAndSpeaksTheNote)
{
    auto r = row(HotKeyAction::next, ShortcutRowModel::Style::onboarding);
    // A second row for the same action, in the other style, sees the same refusal through the
    // shared controller. It must not shake.
    auto settingsRow = row(HotKeyAction::next, ShortcutRowModel::Style::settings);
    r->startRecording();
    // Shift by itself does not count as a sufficient modifier for a letter key.
    press(Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(r->nudges(), 1);
    EXPECT_EQ(settingsRow->nudges(), 0);
    // Comparing the whole list also proves that the note is spoken once, although two rows are
    // watching the action.
    EXPECT_EQ(announcer.spoken, QStringList{u"Needs Ctrl, Alt or Super"_qs});
    EXPECT_EQ(r->warningText(), u"Needs Ctrl, Alt or Super"_qs) << "a note shows while recording";

    r->setSteady(true);
    // No new startRecording is needed: a refused press leaves the recording open. This chord
    // belongs to Play / Pause, so it is refused for another reason than the first.
    press(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    // Steady holds the count at 1 but silences nothing: the new note is still spoken.
    EXPECT_EQ(r->nudges(), 1);
    EXPECT_EQ(announcer.spoken.last(), u"Already used by Play / Pause"_qs);
}

TEST_F(Rows, ProvedConfirmsWhenNothingElseShows)
{
    auto r = row(HotKeyAction::togglePanel, ShortcutRowModel::Style::onboarding);
    r->setProved(true);
    EXPECT_EQ(r->confirmationText(), u"That is the one."_qs);
    EXPECT_EQ(announcer.spoken, QStringList{u"That is the one."_qs});
    // Proved is still set, yet a note takes the place of the confirmation, so the row never
    // praises and warns at once.
    controller->setNote(HotKeyAction::togglePanel, u"Needs Ctrl, Alt or Super"_qs);
    EXPECT_EQ(r->confirmationText(), QString());
}

// A desktop that binds the keys itself: the row shows the keys it bound in
// its own words, a shortcut it dropped is its refusal (no other app is
// blamed), and where it has its own place to choose the keys a click opens
// that instead of recording wishes it may ignore.
TEST_F(Rows, WhereTheDesktopBindsTheKeysTheRowShowsItsKeysAndItsRefusals)
{
    registrar.desktopBinds = true;
    // The desktop's wording is stored under the action's stable id before the recording pair, so
    // it is in place when the shortcuts are bound again.
    registrar.triggers.insert(stableId(HotKeyAction::togglePanel), u"Meta+M"_qs);
    manager.beginRecording(HotKeyAction::next);
    manager.endRecording(HotKeyAction::next);
    for (const auto style : {ShortcutRowModel::Style::settings, ShortcutRowModel::Style::onboarding}) {
        SCOPED_TRACE(int(style));
        auto panel = row(HotKeyAction::togglePanel, style);
        // The desktop's text is shown as one cap and is not split at the plus sign.
        EXPECT_EQ(panel->chordCaps(), QStringList{u"Meta+M"_qs});
        EXPECT_EQ(panel->accessibilityValue(), u"Meta+M"_qs);
        // Not answered yet or taken as asked: the chord as stored.
        auto next = row(HotKeyAction::next, style);
        EXPECT_EQ(next->chordCaps(), (QStringList{u"Ctrl"_qs, u"Alt"_qs, u"Right"_qs}));
    }

    registrar.lose(stableId(HotKeyAction::togglePanel), HotKeyRegistrar::refusedByDesktop);
    // Both rows are built after the loss, so they must read the refusal from the current state
    // instead of learning of it through a change signal.
    auto settingsRow = row(HotKeyAction::togglePanel, ShortcutRowModel::Style::settings);
    auto onboardingRow = row(HotKeyAction::togglePanel, ShortcutRowModel::Style::onboarding);
    EXPECT_EQ(settingsRow->statusText(), u"Refused by the desktop"_qs);
    EXPECT_EQ(onboardingRow->warningText(), u"Refused by the desktop"_qs);
    EXPECT_TRUE(settingsRow->statusTooltip().startsWith(u"The desktop did not bind this shortcut."_qs));
    // With the desktop's binding gone the caps fall back to the stored chord. The expected value
    // is built with the manager's own key labels, so it holds for whatever names those labels
    // give.
    EXPECT_EQ(settingsRow->chordCaps(),
              KeyNamePolicy::keyCaps(defaultHotKeyChord(HotKeyAction::togglePanel), manager.keyLabels()));

    // Its own settings: a held shortcut's click goes there; a refused one
    // is recorded anew (other keys are a new wish).
    registrar.configurable = true;
    auto held = row(HotKeyAction::next, ShortcutRowModel::Style::settings);
    EXPECT_EQ(held->tooltip(), u"Click to choose the keys in the desktop\u2019s shortcut settings"_qs);
    // Next was not refused, so the click is passed to the desktop's settings: the count of
    // openings goes to 1 and no recording starts.
    held->startRecording();
    EXPECT_FALSE(held->recording());
    EXPECT_EQ(registrar.configured, 1);
    // The refused action is recorded even though the desktop is configurable. The count staying at
    // 1 shows that its settings were not opened a second time.
    settingsRow->startRecording();
    EXPECT_TRUE(settingsRow->recording());
    EXPECT_EQ(registrar.configured, 1);
}
